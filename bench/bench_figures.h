// What the benchmarks share: the virtual printers' serial numbers, times between two moments, a
// line of figures for a series of runs, and the CPU time a process (its first thread, or all of
// them) has used.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace zarvo::bench {

using Clock = std::chrono::steady_clock;

// The serial-number string of printer `index` (from 0) of a row of virtual printers counted
// from ZV00123401, as the virtual printer's usb face and the test machine's gadgets give them.
inline std::string VirtualPrinterSerial(int index) {
    const std::string digits = std::to_string(123401 + index);
    return "ZV" + std::string(8 - digits.size(), '0') + digits;
}

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// "WHAT  min ...  mean ...  max ... ms  (N runs)"
inline void PrintFigures(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    std::printf("%-52s min %7.2f  mean %7.2f  max %7.2f ms  (%zu runs)\n", what, values.front(),
                mean, values.back(), values.size());
}

// CPU time of a process in milliseconds, from the scheduler's account.
inline double CpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (stat >> ns) {
        return ns / 1e6;
    }
    std::ifstream fallback("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 13 && fallback >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    fallback >> user >> system;
    return (user + system) * 1000.0 / ::sysconf(_SC_CLK_TCK);
}

// CPU time of every thread of a process in milliseconds (a library's event thread too).
inline double ProcessCpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ms = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (stat >> ns) {
            ms += ns / 1e6;
        }
    }
    return ms;
}

} // namespace zarvo::bench
