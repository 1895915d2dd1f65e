// usbcon's start-up against a rescan (main menu choice 7) on 200 virtual printers: from the
// program's start to its first menu, and from the choice to the next menu. Both list the
// printers and open row 0; start-up also loads the program and the library. The target:
// start-up within 1.2 x a rescan. Prints figures only; nothing here passes or fails.
//
//   build/bin/usbcon_start_bench            runs itself under zarvo-virtual-printer usb
//   usbcon_start_bench --on-this-bus        the measurement, on the bus it runs under
#include "tool_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
constexpr char kPrinters[] = "200";
constexpr char kMenuEnd[] = "\nChoose function: ";

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int MeasureOnThisBus() {
    std::vector<double> starts;
    std::vector<double> rescans;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        zarvo::testing::ToolProcess tool({USBCON_PATH}, {});
        if (!tool.WaitForOutput(kMenuEnd, std::chrono::seconds(30))) {
            std::fprintf(stderr, "usbcon_start_bench: no menu from usbcon:\n%s\n",
                         tool.Output().c_str());
            return 1;
        }
        starts.push_back(MsSince(start));
        const std::size_t seen = tool.Output().size();
        const auto rescan = Clock::now();
        tool.Send("7\n");
        if (!tool.WaitForOutput(kMenuEnd, std::chrono::seconds(30), seen)) {
            std::fprintf(stderr, "usbcon_start_bench: no menu after the rescan\n");
            return 1;
        }
        rescans.push_back(MsSince(rescan));
        tool.Finish();
    }
    const double startMs = Median(starts);
    const double rescanMs = Median(rescans);
    std::printf("usbcon with %s printers, median of %d runs: start-up to the first menu %7.1f "
                "ms, rescan %7.1f ms, start-up/rescan %4.2f (target <= 1.2)\n",
                kPrinters, kRuns, startMs, rescanMs, startMs / rescanMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--on-this-bus") == 0) {
        return MeasureOnThisBus();
    }
    const pid_t child = fork();
    if (child == 0) {
        execl(ZARVO_VIRTUAL_PRINTER, ZARVO_VIRTUAL_PRINTER, "usb", "--printers", kPrinters, "--",
              argv[0], "--on-this-bus", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
