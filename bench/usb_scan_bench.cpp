// The time of a USB printer scan (libzarvo.so's enumeration) on 1, 20 and 200 virtual
// printers, against lsusb listing the same printers. The target: a scan takes at most twice
// what lsusb takes beyond an empty program. Prints figures only; nothing here passes or fails.
//
//   build/bin/usb_scan_bench            runs itself under zarvo-virtual-printer usb for each
//                                       printer count
//   usb_scan_bench --on-this-bus N      the measurement, on the bus it runs under
#include "zarvo/common/library_loader.h"
#include "zarvo/zarvo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a program to its end with its output thrown away; the wall time in ms, or -1.
double TimeProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& word : argv) {
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = MsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double MedianOfProgram(const std::vector<std::string>& argv) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        times.push_back(TimeProgram(argv));
    }
    return Median(times);
}

// Removes the serial attribute of every device from the testbed's sysfs.
bool HideSysfsSerials() {
    const char* root = std::getenv("UMOCKDEV_DIR");
    if (root == nullptr) {
        return false;
    }
    const std::filesystem::path devices = std::filesystem::path(root) / "sys/devices";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
        std::filesystem::remove(entry.path() / "serial", error);
    }
    return true;
}

int MeasureOnThisBus(const char* printers) {
    void* library = zarvo::LoadLibraryByName("libzarvo.so");
    if (library == nullptr) {
        std::fprintf(stderr, "usb_scan_bench: cannot load libzarvo.so\n");
        return 1;
    }
    auto procAddress = reinterpret_cast<decltype(&proc_address)>(dlsym(library, "proc_address"));
    auto scan = reinterpret_cast<decltype(&ordinal_9)>(dlsym(library, "ordinal_9"));
    if (procAddress == nullptr || scan == nullptr || procAddress(library) != 0) {
        std::fprintf(stderr, "usb_scan_bench: libzarvo.so lacks its entries\n");
        return 1;
    }
    std::array<PrinterEntry, ZARVO_PRINTER_TABLE_ROWS> table{};
    int found = scan(table.data()); // the first scan also loads libusb's own parts
    const auto medianScan = [&] {
        std::vector<double> scans;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = Clock::now();
            found = scan(table.data());
            scans.push_back(MsSince(start));
        }
        return Median(scans);
    };
    const double scanMs = medianScan();
    // For comparison: the same scan where sysfs has no serial numbers, so that each printer
    // is opened and asked, as every scan did before.
    const double askingMs = HideSysfsSerials() ? medianScan() : -1;
    const double lsusbMs = MedianOfProgram({"lsusb"});
    const double emptyMs = MedianOfProgram({"true"});
    if (lsusbMs < 0) {
        std::printf("%4s printers: scan %7.2f ms (%d rows); lsusb did not run (install usbutils)\n",
                    printers, scanMs, found);
        return 0;
    }
    const double lsusbNetMs = std::max(lsusbMs - emptyMs, 0.01);
    std::printf("%4s printers: scan %7.2f ms (%3d rows)   lsusb %7.2f ms beyond an empty program "
                "(%7.2f - %6.2f)   scan/lsusb %5.2f (target <= 2)   asking each printer %7.2f "
                "ms\n",
                printers, scanMs, found, lsusbNetMs, lsusbMs, emptyMs, scanMs / lsusbNetMs,
                askingMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--on-this-bus") == 0) {
        return MeasureOnThisBus(argv[2]);
    }
    std::printf("median of %d runs each; the table holds 127 rows, so a scan of 200 lists 127\n",
                kRuns);
    std::fflush(stdout);
    for (const char* printers : {"1", "20", "200"}) {
        const pid_t child = fork();
        if (child == 0) {
            execl(ZARVO_VIRTUAL_PRINTER, ZARVO_VIRTUAL_PRINTER, "usb", "--printers", printers, "--",
                  argv[0], "--on-this-bus", printers, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}
