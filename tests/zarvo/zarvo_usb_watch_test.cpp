// Plugging on the virtual USB bus as a program under it sees it (this test runs under
// "zarvo-virtual-printer usb --printers 2", see CMakeLists.txt): the bus's unplug and plug
// come to the device event layer and to zarvo watch as the kernel's events of a real cable.
#include "tool_process.h"
#include "usb_test_support.h"
#include "zarvo/devices/device_events.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zarvo::devices::DeviceChange;
using zarvo::devices::DeviceEvent;
using zarvo::test::VirtualBus;

// Told within 1 s; the checks allow as much again for a loaded machine.
constexpr auto kToldWithin = 2000ms;

// The first event of the change for the USB printer of that serial number, waiting on the
// layer's descriptor; none within the bound.
std::optional<DeviceEvent> WaitFor(zarvo::devices::DeviceEvents& events, DeviceChange change,
                                   const std::string& serial, std::chrono::milliseconds bound) {
    const auto until = Clock::now() + bound;
    while (Clock::now() < until) {
        pollfd ready{events.Fd(), POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0))) != 1) {
            break;
        }
        for (DeviceEvent& event : events.Take()) {
            if (event.change == change && event.device.usb && event.device.usb->serial == serial) {
                return std::move(event);
            }
        }
    }
    return std::nullopt;
}

// Twice, so that a printer put back can be pulled out and put back again.
TEST(BusPlugging, TheEventLayerGetsTheRemovedAndTheAddedPrinterWithItsIdentity) {
    std::error_code reason;
    auto events = zarvo::devices::OpenDeviceEvents(reason);
    ASSERT_NE(events, nullptr) << reason.message();
    for (int round = 0; round < 2; ++round) {
        auto began = Clock::now();
        VirtualBus::Command("unplug 1");
        const auto removed = WaitFor(*events, DeviceChange::Removed, "ZV00123402", 10s);
        ASSERT_TRUE(removed) << "round " << round;
        EXPECT_LT(Clock::now() - began, kToldWithin);
        EXPECT_EQ(removed->device.devnode, "/dev/bus/usb/001/003");

        began = Clock::now();
        VirtualBus::Command("plug 1");
        const auto added = WaitFor(*events, DeviceChange::Added, "ZV00123402", 10s);
        ASSERT_TRUE(added) << "round " << round;
        EXPECT_LT(Clock::now() - began, kToldWithin);
        EXPECT_EQ(added->device.devnode, "/dev/bus/usb/001/003");
        EXPECT_EQ(added->device.syspath, removed->device.syspath);
    }
}

// A watch whose interval is far longer than the test: the unplug is told from the event, and
// the printer back is asked at once and answers through its new node; the other printer on
// the bus has no line beyond its first.
TEST(BusPlugging, ZarvoWatchTellsUnpluggedAndThenReadyAgain) {
    zarvo::testing::ToolProcess watch(
        {ZARVO_PATH, "watch", "usb:ZV00123401", "usb:ZV00123402", "--interval", "600000"}, {});
    ASSERT_TRUE(watch.WaitForOutput("usb:ZV00123401: ready (Printer Ready)\n", 10s))
        << watch.Output();
    ASSERT_TRUE(watch.WaitForOutput("usb:ZV00123402: ready (Printer Ready)\n", 10s))
        << watch.Output();
    for (int round = 0; round < 2; ++round) {
        std::size_t before = watch.Output().size();
        auto began = Clock::now();
        VirtualBus::Command("unplug 0");
        ASSERT_TRUE(
            watch.WaitForOutput("usb:ZV00123401: unplugged (the device went away)\n", 10s, before))
            << watch.Output();
        EXPECT_LT(Clock::now() - began, kToldWithin);

        before = watch.Output().size();
        began = Clock::now();
        VirtualBus::Command("plug 0");
        ASSERT_TRUE(watch.WaitForOutput("usb:ZV00123401: ready (Printer Ready)\n", 10s, before))
            << watch.Output();
        EXPECT_LT(Clock::now() - began, kToldWithin);
    }
    ::kill(watch.Pid(), SIGTERM);
    EXPECT_EQ(watch.Finish(), 0);
    // The two first lines, then an unplug and a return in each round.
    EXPECT_EQ(std::count(watch.Output().begin(), watch.Output().end(), '\n'), 2 + 2 * 2)
        << watch.Output();
}

TEST(BusPlugging, APlugOfAPrinterOnTheBusChangesNothing) {
    EXPECT_EQ(VirtualBus::Command("plug 0"), "");
    EXPECT_EQ(VirtualBus::Driver(0), "usblp");
}

} // namespace
