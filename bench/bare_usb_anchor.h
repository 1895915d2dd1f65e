// The anchor of the watch benchmarks: the printers of a bus asked their state every second
// through bare libusb, each opened, claimed, asked GET_PORT_STATUS and let go, from one device
// list, as zarvo watch asks them from one scan.
#pragma once

#include <chrono>
#include <cstddef>

namespace zarvo::bench {

struct AnchorFigures {
    std::size_t printers = 0; // how many were asked each second
    double cpuMsPerSecond = 0;
    double seconds = 0;   // the wall time it ran
    bool started = false; // libusb could be started
};

// Asks at most `most` printers with the kit's vendor id, once every `interval`, for `rounds`
// rounds; the CPU of this process while it does.
AnchorFigures AskBareEverySecond(int rounds, std::size_t most,
                                 std::chrono::milliseconds interval = std::chrono::seconds(1));

} // namespace zarvo::bench
