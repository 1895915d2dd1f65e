// zarvo_watch_bench - zarvo watch of 200 virtual USB printers, asked every second:
//   CPU per second of watching       (goal: at most 20 ms)
//   resident memory over the run     (goal: flat, within 1 MiB)
//   a change of paper told after     (goal: within one interval + 100 ms)
//   an unplug told after             (goal: within 1 s, from the kernel's events)
// beside its anchor in the same run: this program asking the same printers (the 127 rows the
// library's printer table holds) every second through bare libusb, each opened, claimed,
// asked GET_PORT_STATUS and let go, from one device list, as the watch asks from one scan.
// It runs itself under zarvo-virtual-printer usb --printers 200. Prints figures only.
//   build/bin/zarvo_watch_bench [SECONDS]      (default 60; 600 for the ten-minute figure)
#include "bare_usb_anchor.h"
#include "bench_figures.h"
#include "tool_process.h"
#include "zarvo/printer_entry.h"
#include "zarvo/protocol.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zarvo::bench::Clock;
using zarvo::bench::VirtualPrinterSerial;
constexpr int kPrinters = 200;
constexpr auto kInterval = 1000ms;

// One command to the virtual bus's control socket; its answer line.
std::string Control(const std::string& line) {
    const char* path = std::getenv("ZARVO_VIRTUAL_USB_CONTROL");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = line + "\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char chunk[256];
            ssize_t got;
            while (answer.find('\n') == std::string::npos &&
                   (got = ::read(fd, chunk, sizeof chunk)) > 0) {
                answer.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(fd);
    return answer.substr(0, answer.find('\n'));
}

double ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

// The time from a control command to the watch's line that tells it, in ms (-1: not told).
double ToldAfter(zarvo::testing::ToolProcess& watch, const std::string& command,
                 const std::string& line, std::chrono::milliseconds bound) {
    const std::size_t from = watch.Output().size();
    const auto start = Clock::now();
    Control(command);
    if (!watch.WaitForOutput(line, bound, from)) {
        return -1;
    }
    return zarvo::bench::MsBetween(start, Clock::now());
}

void BareAnchor(int seconds) {
    const zarvo::bench::AnchorFigures anchor =
        zarvo::bench::AskBareEverySecond(seconds, ZARVO_PRINTER_TABLE_ROWS, kInterval);
    if (!anchor.started) {
        std::printf("anchor: libusb cannot be started\n");
        return;
    }
    std::printf("anchor, bare libusb asking the same %zu printers every second: %.2f ms CPU per s "
                "over %.0f s\n",
                anchor.printers, anchor.cpuMsPerSecond, anchor.seconds);
}

int Measure(int seconds) {
    std::vector<std::string> argv = {ZARVO_PATH, "watch", "--interval",
                                     std::to_string(kInterval.count())};
    for (int printer = 0; printer < kPrinters; ++printer) {
        argv.push_back("usb:" + VirtualPrinterSerial(printer));
    }
    // The reasons of the printers the table has no row for go nowhere: the figures stay
    // readable.
    const int err = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDERR_FILENO);
    zarvo::testing::ToolProcess watch(argv, {}, {});
    ::dup2(err, STDERR_FILENO);
    ::close(err);
    ::close(null);
    const auto started = Clock::now();
    // The first round says every printer.
    if (!watch.WaitForOutput("usb:" + VirtualPrinterSerial(kPrinters - 1) + ": ", 300s)) {
        std::printf("watch: the first round did not end within 300 s\n");
        return 1;
    }
    std::printf("first round, %d printers: %.0f ms\n", kPrinters,
                zarvo::bench::MsBetween(started, Clock::now()));
    std::this_thread::sleep_for(2 * kInterval); // past the start's own allocations
    const pid_t pid = watch.Pid();
    const double cpuBefore = zarvo::bench::ProcessCpuMs(pid);
    const auto from = Clock::now();
    std::vector<double> resident;
    for (int second = 0; second <= seconds; second += 5) {
        resident.push_back(ResidentKiB(pid));
        if (second < seconds) {
            std::this_thread::sleep_for(std::chrono::seconds(std::min(5, seconds - second)));
        }
    }
    const double cpu = zarvo::bench::ProcessCpuMs(pid) - cpuBefore;
    const double wall = zarvo::bench::MsBetween(from, Clock::now()) / 1000;
    std::printf("CPU while watching: %.2f ms per s over %.0f s (goal: at most 20)\n", cpu / wall,
                wall);
    const auto [low, high] = std::minmax_element(resident.begin(), resident.end());
    std::printf("resident memory: first %.0f KiB, last %.0f KiB, lowest %.0f, highest %.0f "
                "(spread %.0f KiB; goal: within 1024)\n",
                resident.front(), resident.back(), *low, *high, *high - *low);

    std::vector<double> paper;
    for (const int printer : {0, 63, 126}) {
        const std::string name = "usb:" + VirtualPrinterSerial(printer) + ": ";
        paper.push_back(ToldAfter(watch, "paper " + std::to_string(printer) + " out",
                                  name + "out-of-paper", 10s));
        paper.push_back(
            ToldAfter(watch, "paper " + std::to_string(printer) + " ready", name + "ready", 10s));
    }
    zarvo::bench::PrintFigures("a change of paper told after (goal: <= 1100 ms)", paper);
    // Printers in the watch's reach, each pulled out and put back: the unplug is told from
    // the bus's event, and the printer back is asked at once.
    std::vector<double> unplugged, back;
    for (const int printer : {100, 20, 110}) {
        const std::string name = "usb:" + VirtualPrinterSerial(printer) + ": ";
        unplugged.push_back(
            ToldAfter(watch, "unplug " + std::to_string(printer), name + "unplugged", 10s));
        back.push_back(ToldAfter(watch, "plug " + std::to_string(printer), name + "ready", 10s));
    }
    const auto told = [](const std::vector<double>& figures) {
        return std::none_of(figures.begin(), figures.end(), [](double ms) { return ms < 0; });
    };
    if (told(unplugged) && told(back)) {
        zarvo::bench::PrintFigures("an unplug told after (goal: within 1000 ms)", unplugged);
        zarvo::bench::PrintFigures("a printer back told ready after", back);
    } else {
        std::printf("an unplug or a return: not told within 10 s (goal: within 1000 ms)\n");
    }
    ::kill(pid, SIGTERM);
    watch.Finish();
    BareAnchor(std::min(seconds, 30));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (std::getenv("ZARVO_VIRTUAL_USB_CONTROL") != nullptr) {
        return Measure(seconds);
    }
    std::fflush(stdout);
    const std::string printers = std::to_string(kPrinters), time = std::to_string(seconds);
    execl(ZARVO_VIRTUAL_PRINTER, ZARVO_VIRTUAL_PRINTER, "usb", "--printers", printers.c_str(), "--",
          argv[0], time.c_str(), static_cast<char*>(nullptr));
    std::perror("zarvo_watch_bench: " ZARVO_VIRTUAL_PRINTER);
    return 1;
}
