// zarvo_watch_kernel_bench - zarvo watch on a real usbfs bus: CPU per second of watching N
// printers asked every second (goal: at most 20 ms for 200), beside its anchor in the same
// run, bare libusb asking the same printers every second (open, claim, GET_PORT_STATUS, let
// go). Each run measures the watch, then the anchor, for the same time; the figures of every
// run and their min, median and max are printed, with each question's CPU and the figure
// scaled to the 127 printers the library's table holds and to 200 (scaled: a question's CPU
// times the count, the round's own fixed part counted in each question).
// It expects the printers on the bus already, with the serial numbers ZV00123401 on, as
// bench/zarvo_watch_kernel.sh gives them inside the test machine (gadgets on dummy_hcd).
//   zarvo_watch_kernel_bench PRINTERS [SECONDS] [RUNS]     (defaults: 60 s, 3 runs)
//   zarvo_watch_kernel_bench --calibrate   the CPU of fixed work, in user space and in system
//                                          calls: run here and in the machine, their ratio is
//                                          how much the emulation slows each down
#include "bare_usb_anchor.h"
#include "bench_figures.h"
#include "tool_process.h"
#include "zarvo/printer_entry.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zarvo::bench::Clock;
using zarvo::bench::VirtualPrinterSerial;
constexpr auto kInterval = 1000ms;
constexpr int kGoalPrinters = 200;

// The watch's CPU per second over `seconds`, after its first round and two quiet intervals;
// -1 when the first round did not end.
double WatchCpuMsPerSecond(int printers, int seconds) {
    std::vector<std::string> argv = {ZARVO_PATH, "watch", "--interval",
                                     std::to_string(kInterval.count())};
    for (int printer = 0; printer < printers; ++printer) {
        argv.push_back("usb:" + VirtualPrinterSerial(printer));
    }
    zarvo::testing::ToolProcess watch(argv, {}, {});
    const auto started = Clock::now();
    for (int printer = 0; printer < printers; ++printer) {
        if (!watch.WaitForOutput("usb:" + VirtualPrinterSerial(printer) + ": ready", 120s)) {
            std::printf("watch: printer %d was not told ready within 120 s; its lines:\n%s\n",
                        printer, watch.Output().c_str());
            ::kill(watch.Pid(), SIGTERM);
            watch.Finish();
            return -1;
        }
    }
    std::printf("  watch's first round, %d printers: %.0f ms\n", printers,
                zarvo::bench::MsBetween(started, Clock::now()));
    std::this_thread::sleep_for(2 * kInterval);
    const pid_t pid = watch.Pid();
    const double cpuBefore = zarvo::bench::ProcessCpuMs(pid);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = zarvo::bench::ProcessCpuMs(pid) - cpuBefore;
    const double wall = zarvo::bench::MsBetween(from, Clock::now()) / 1000;
    const std::size_t linesBefore = watch.Output().size();
    ::kill(pid, SIGTERM);
    watch.Finish();
    if (watch.Output().size() != linesBefore) {
        std::printf("  (the watch said more while measured: %s)\n",
                    watch.Output().substr(linesBefore).c_str());
    }
    return cpu / wall;
}

// The CPU in ms of a fixed piece of work.
template <typename Work> double CpuOf(Work work) {
    const double before = zarvo::bench::ProcessCpuMs(::getpid());
    work();
    return zarvo::bench::ProcessCpuMs(::getpid()) - before;
}

void Calibrate() {
    volatile std::uint64_t sink = 0;
    const double user = CpuOf([&] {
        std::uint64_t x = 1;
        for (int i = 0; i < 50'000'000; ++i) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        }
        sink = x;
    });
    const double calls = CpuOf([] {
        for (int i = 0; i < 200'000; ++i) {
            ::syscall(SYS_getppid);
        }
    });
    const double files = CpuOf([] {
        char byte = 0;
        for (int i = 0; i < 20'000; ++i) {
            const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
            [[maybe_unused]] const ssize_t got = ::read(fd, &byte, 1);
            ::close(fd);
        }
    });
    std::printf("50M steps of a user-space loop %.0f ms, 200000 getppid %.0f ms, 20000 "
                "open+read+close %.0f ms\n",
                user, calls, files);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "WHAT  min ... median ... max ... UNIT"
void PrintSpread(const char* what, const std::vector<double>& values, const char* unit) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-58s min %8.2f  median %8.2f  max %8.2f %s\n", what, *low, Median(values), *high,
                unit);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--calibrate") {
        Calibrate();
        return 0;
    }
    const int printers = argc > 1 ? std::atoi(argv[1]) : 0;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (printers < 1 || seconds < 1 || runs < 1) {
        std::fprintf(stderr, "usage: zarvo_watch_kernel_bench PRINTERS [SECONDS] [RUNS]\n");
        return 2;
    }
    std::vector<double> watchMs, anchorMs, watchUs, anchorUs;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d of %d, %d printers, %d s each:\n", run, runs, printers, seconds);
        std::fflush(stdout);
        const double watch = WatchCpuMsPerSecond(printers, seconds);
        if (watch < 0) {
            return 1;
        }
        const zarvo::bench::AnchorFigures anchor = zarvo::bench::AskBareEverySecond(
            seconds, static_cast<std::size_t>(printers), kInterval);
        if (!anchor.started || anchor.printers != static_cast<std::size_t>(printers)) {
            std::printf("anchor: libusb found %zu of the %d printers\n", anchor.printers, printers);
            return 1;
        }
        std::printf("  watch %.2f ms CPU per s, %.1f us a question; anchor %.2f ms CPU per s, "
                    "%.1f us a question\n",
                    watch, watch * 1000 / printers, anchor.cpuMsPerSecond,
                    anchor.cpuMsPerSecond * 1000 / printers);
        std::fflush(stdout);
        watchMs.push_back(watch);
        anchorMs.push_back(anchor.cpuMsPerSecond);
        watchUs.push_back(watch * 1000 / printers);
        anchorUs.push_back(anchor.cpuMsPerSecond * 1000 / printers);
    }
    std::vector<double> ratio, watch127, anchor127, watch200, anchor200;
    for (std::size_t i = 0; i < watchMs.size(); ++i) {
        ratio.push_back(watchMs[i] / anchorMs[i]);
        watch127.push_back(watchUs[i] * ZARVO_PRINTER_TABLE_ROWS / 1000);
        anchor127.push_back(anchorUs[i] * ZARVO_PRINTER_TABLE_ROWS / 1000);
        watch200.push_back(watchUs[i] * kGoalPrinters / 1000);
        anchor200.push_back(anchorUs[i] * kGoalPrinters / 1000);
    }
    std::printf("\n%d printers on the bus, asked every %lld ms, %d runs of %d s:\n", printers,
                static_cast<long long>(kInterval.count()), runs, seconds);
    PrintSpread("zarvo watch, CPU per second (measured)", watchMs, "ms/s");
    PrintSpread("anchor, bare libusb, CPU per second (measured)", anchorMs, "ms/s");
    PrintSpread("zarvo watch, CPU a question", watchUs, "us");
    PrintSpread("anchor, CPU a question", anchorUs, "us");
    PrintSpread("zarvo watch / anchor", ratio, "x");
    PrintSpread("zarvo watch, SCALED to 127 printers (goal: at most 20)", watch127, "ms/s");
    PrintSpread("anchor, SCALED to 127 printers", anchor127, "ms/s");
    PrintSpread("zarvo watch, SCALED to 200 printers (goal: at most 20)", watch200, "ms/s");
    PrintSpread("anchor, SCALED to 200 printers", anchor200, "ms/s");
    return 0;
}
