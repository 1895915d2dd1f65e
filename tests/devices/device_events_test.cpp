// The event layer: devices of a testbed machine plugged and unplugged with the kernel's
// events, and paths of the test's own that appear and go; each seen through the one file
// descriptor a caller waits on.
#include "testbed.h"
#include "zarvo/devices/device_events.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace zarvo::devices {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Testbed;

// Events that come within the bound: waits on the descriptor as a caller's loop does.
std::vector<DeviceEvent> EventsWithin(DeviceEvents& events, std::chrono::milliseconds bound,
                                      std::size_t wanted = 1) {
    std::vector<DeviceEvent> taken;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (taken.size() < wanted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{events.Fd(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        for (DeviceEvent& event : events.Take()) {
            taken.push_back(std::move(event));
        }
    }
    return taken;
}

bool Readable(const DeviceEvents& events) {
    pollfd wait{events.Fd(), POLLIN, 0};
    return ::poll(&wait, 1, 0) == 1;
}

// Unplugs the USB device at `path` and expects its one Removed event, with the serial
// number the device had.
void ExpectRemovedWithSerial(Testbed& bed, DeviceEvents& events, const std::string& path,
                             const std::string& serial) {
    bed.Unplug(path);
    const std::vector<DeviceEvent> removed = EventsWithin(events, 1s);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].change, DeviceChange::Removed);
    ASSERT_TRUE(removed[0].device.usb);
    EXPECT_EQ(removed[0].device.usb->serial, serial);
}

class DeviceEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code reason;
        events = OpenDeviceEvents(reason);
        ASSERT_NE(events, nullptr) << reason.message();
    }

    Testbed bed; // before the events, so that their monitor listens to it
    std::unique_ptr<DeviceEvents> events;
};

TEST_F(DeviceEventsTest, NothingIsReadableWhileNothingHappens) {
    EXPECT_FALSE(Readable(*events));
    EXPECT_TRUE(events->Take().empty());
}

TEST_F(DeviceEventsTest, AUsbSerialAdapterComesAndGoesWithItsNames) {
    const std::string adapter =
        bed.AddUsbDevice("1-2", "0403", "6001", "USB Serial Cable", "A10KZP3X", 1, 3);
    const std::string byId = "/dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00-port0";
    const std::string byPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
    const std::string tty =
        bed.AddNode("tty", "ttyUSB0", adapter, "ttyUSB0", "188:0", {byId, byPath});
    std::vector<DeviceEvent> added = EventsWithin(*events, 1s);
    ASSERT_EQ(added.size(), 1u); // the adapter's USB device is no printer
    EXPECT_EQ(added[0].change, DeviceChange::Added);
    EXPECT_EQ(added[0].device.kind, DeviceKind::SerialPort);
    EXPECT_EQ(added[0].device.devnode, "/dev/ttyUSB0");
    EXPECT_TRUE(Names(added[0].device, byId));
    EXPECT_TRUE(Names(added[0].device, byPath));
    ASSERT_TRUE(added[0].device.usb);
    EXPECT_EQ(added[0].device.usb->serial, "A10KZP3X");

    bed.Unplug(tty);
    bed.Unplug(adapter);
    std::vector<DeviceEvent> removed = EventsWithin(*events, 1s);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].change, DeviceChange::Removed);
    EXPECT_EQ(removed[0].device.devnode, "/dev/ttyUSB0");
    // Gone from sysfs before the event was taken: what it had comes from the layer's memory.
    ASSERT_TRUE(removed[0].device.usb);
    EXPECT_EQ(removed[0].device.usb->serial, "A10KZP3X");
    EXPECT_EQ(removed[0].device.byId, std::vector<std::string>{byId});
    EXPECT_FALSE(Readable(*events));
}

TEST_F(DeviceEventsTest, OnlyUsbPrintersOfTheVendorFilterCome) {
    bed.AddUsbDevice("2-2", "046d", "c52b", "Receiver", "", 2, 6);
    const std::string printer = bed.AddUsbDevice("2-1", testing::ZarvoVendorText(), "0001",
                                                 "Zarvo TTP 2030", "ZV00123401", 2, 5);
    std::vector<DeviceEvent> added = EventsWithin(*events, 1s);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].device.kind, DeviceKind::UsbPrinter);
    EXPECT_EQ(added[0].device.devnode, "/dev/bus/usb/002/005");
    ASSERT_TRUE(added[0].device.usb);
    EXPECT_EQ(added[0].device.usb->serial, "ZV00123401");

    ExpectRemovedWithSerial(bed, *events, printer, "ZV00123401");
}

// A USB printer with the node the printer driver gives it; the paths of both.
std::pair<std::string, std::string> AddPrinterWithLineNode(Testbed& bed) {
    const std::string printer = bed.AddUsbDevice("2-1", testing::ZarvoVendorText(), "0001",
                                                 "Zarvo TTP 2030", "ZV00999901", 2, 5);
    return {printer, bed.AddNode("usbmisc", "lp0", printer, "usb/lp0", "180:0")};
}

TEST(DeviceEventsListedTest, ADevicePresentAtTheStartIsRemovedWithWhatItHad) {
    Testbed bed;
    const auto [printer, lp] = AddPrinterWithLineNode(bed);
    std::error_code reason;
    std::unique_ptr<DeviceEvents> events = OpenDeviceEvents(reason);
    ASSERT_NE(events, nullptr) << reason.message();
    bed.Unplug(lp);
    bed.Unplug(printer);
    std::vector<DeviceEvent> removed = EventsWithin(*events, 1s, 2);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].device.kind, DeviceKind::UsbLinePrinter);
    EXPECT_EQ(removed[1].device.kind, DeviceKind::UsbPrinter);
    for (const DeviceEvent& event : removed) {
        EXPECT_EQ(event.change, DeviceChange::Removed);
        ASSERT_TRUE(event.device.usb);
        EXPECT_EQ(event.device.usb->serial, "ZV00999901");
    }
}

// Events of the USB printers alone: the printer driver's node going is no event and does not
// wake the caller; the printer going is.
TEST(DeviceEventsUsbPrintersOnlyTest, TheDriversNodeIsNoEvent) {
    Testbed bed;
    const auto [printer, lp] = AddPrinterWithLineNode(bed);
    std::error_code reason;
    std::unique_ptr<DeviceEvents> events =
        OpenDeviceEvents(reason, usb::VendorFilterFromEnvironment(), EarlierDevices::Listed,
                         EventDevices::UsbPrintersOnly);
    ASSERT_NE(events, nullptr) << reason.message();
    bed.Unplug(lp);
    EXPECT_TRUE(EventsWithin(*events, 300ms).empty());
    bed.Unplug(printer);
    const std::vector<DeviceEvent> removed = EventsWithin(*events, 1s);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].change, DeviceChange::Removed);
    EXPECT_EQ(removed[0].device.kind, DeviceKind::UsbPrinter);
}

// Without the list at the start, a printer plugged in after it is still removed with what
// it had, and one that was there before still gives its Removed event.
TEST(DeviceEventsNotListedTest, APrinterPluggedLaterIsRemovedWithWhatItHad) {
    Testbed bed;
    const std::string before = bed.AddUsbDevice("2-2", testing::ZarvoVendorText(), "0001",
                                                "Zarvo TTP 2030", "ZV00999902", 2, 6);
    std::error_code reason;
    std::unique_ptr<DeviceEvents> events =
        OpenDeviceEvents(reason, usb::VendorFilterFromEnvironment(), EarlierDevices::NotListed);
    ASSERT_NE(events, nullptr) << reason.message();
    const std::string later = bed.AddUsbDevice("2-1", testing::ZarvoVendorText(), "0001",
                                               "Zarvo TTP 2030", "ZV00999901", 2, 5);
    std::vector<DeviceEvent> added = EventsWithin(*events, 1s);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].change, DeviceChange::Added);

    ASSERT_NO_FATAL_FAILURE(ExpectRemovedWithSerial(bed, *events, later, "ZV00999901"));

    bed.Unplug(before);
    const std::vector<DeviceEvent> removed = EventsWithin(*events, 1s);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].change, DeviceChange::Removed);
    EXPECT_EQ(removed[0].device.kind, DeviceKind::UsbPrinter);
}

// Paths of the test's own: a link that stands for a device, as a virtual printer's --link.
class WatchedPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zarvo-watch-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::error_code reason;
        events = OpenDeviceEvents(reason);
        ASSERT_NE(events, nullptr) << reason.message();
        link = (folder / "printer").string();
        ASSERT_TRUE(events->WatchPath(link, reason)) << reason.message();
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string link;
    std::unique_ptr<DeviceEvents> events;
};

TEST_F(WatchedPathTest, ALinkThatAppearsOrGoesIsAnEvent) {
    struct Step {
        const char* what;
        std::function<void()> act;
        DeviceChange change;
    };
    const std::vector<Step> steps = {
        {"created", [&] { fs::create_symlink("/dev/null", link); }, DeviceChange::Added},
        {"deleted", [&] { fs::remove(link); }, DeviceChange::Removed},
        {"renamed into place",
         [&] {
             fs::create_symlink("/dev/null", folder / "printer.new");
             fs::rename(folder / "printer.new", link);
         },
         DeviceChange::Added},
        {"renamed away", [&] { fs::rename(link, folder / "printer.old"); }, DeviceChange::Removed},
    };
    for (const Step& step : steps) {
        step.act();
        std::vector<DeviceEvent> taken = EventsWithin(*events, 1s);
        ASSERT_EQ(taken.size(), 1u) << step.what;
        EXPECT_EQ(taken[0].change, step.change) << step.what;
        EXPECT_EQ(taken[0].device.kind, DeviceKind::WatchedPath) << step.what;
        EXPECT_TRUE(Names(taken[0].device, link)) << step.what;
    }
}

TEST_F(WatchedPathTest, OtherNamesOfTheFolderAndForgottenPathsAreNoEvent) {
    fs::create_symlink("/dev/null", folder / "other");
    EXPECT_TRUE(EventsWithin(*events, 200ms).empty());
    events->ForgetPath(link);
    fs::create_symlink("/dev/null", link);
    EXPECT_TRUE(EventsWithin(*events, 200ms).empty());
}

TEST_F(WatchedPathTest, AFolderThatDoesNotExistCannotBeWatched) {
    std::error_code reason;
    EXPECT_FALSE(events->WatchPath((folder / "none" / "printer").string(), reason));
    EXPECT_EQ(reason, std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace zarvo::devices
