// The devices the kit can reach, read from a testbed machine: which devices count, what each
// carries (links, USB strings, access), and their order.
#include "testbed.h"
#include "zarvo/devices/device_list.h"

#include <gtest/gtest.h>

namespace zarvo::devices {
namespace {

using testing::Testbed;

// One machine with a device of every kind, and the devices that must not be listed.
class DeviceListTest : public ::testing::Test {
protected:
    // The sysfs path that each Add call returns is handed on as the parent of the nodes below it.
    // That is how a tty or lp node leads back to the USB device whose ids and serial number its
    // listing carries, so a parent has to be added before its nodes.
    void SetUp() override {
        const std::string adapter =
            bed.AddUsbDevice("1-2", "0403", "6001", "USB Serial Cable", "A10KZP3X", 1, 3);
        bed.AddNode("tty", "ttyUSB0", adapter, "ttyUSB0", "188:0",
                    {"/dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00-port0",
                     "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"});
        // The tests of this fixture compare no access state, so the other nodes go without a
        // device file.
        bed.MakeFile("/dev/ttyUSB0");
        // A second adapter of the same make without a serial number: no by-id name.
        const std::string modem = bed.AddUsbDevice("1-3", "1d6b", "0104", "", "", 1, 4);
        bed.AddNode("tty", "ttyACM0", modem, "ttyACM0", "166:0",
                    {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0"});
        const std::string uarts = bed.Add("platform", "serial8250", {}, {}, {});
        // ttyS10 is added before ttyS0 on purpose of the order check: the listing has to put 0
        // before 10 itself. The type attribute decides whether a port counts, so ttyS1 with type 0
        // must stay out while the two with type 4 are listed.
        bed.AddNode("tty", "ttyS10", uarts, "ttyS10", "4:74", {}, {{"type", "4"}});
        bed.AddNode("tty", "ttyS0", uarts, "ttyS0", "4:64", {}, {{"type", "4"}});
        bed.AddNode("tty", "ttyS1", uarts, "ttyS1", "4:65", {}, {{"type", "0"}});
        bed.AddNode("tty", "tty1", {}, "tty1", "4:1"); // a console: no parent
        // The vendor text is made from usb::kZarvoVendorId, so this printer passes the default
        // filter whatever the id's value is.
        const std::string printer = bed.AddUsbDevice("2-1", testing::ZarvoVendorText(), "0001",
                                                     "Zarvo TTP 2030", "ZV00123401", 2, 5);
        // The node has no USB attributes of its own; the serial number expected for /dev/usb/lp0
        // is that of its parent, the printer.
        bed.AddNode("usbmisc", "lp0", printer, "usb/lp0", "180:0");
        bed.AddUsbDevice("2-2", "046d", "c52b", "Receiver", "", 2, 6); // not a printer
        const std::string parport = bed.Add("parport", "parport0", {}, {}, {});
        // This is the second device named lp0. Subsystem and device name tell them apart: usbmisc
        // gives /dev/usb/lp0, a USB line printer, and lp gives /dev/lp0, a parallel port.
        bed.AddNode("lp", "lp0", parport, "lp0", "6:0");
    }

    Testbed bed;
};

// Compares the whole list with a table, so a device too many fails as well as a missing one:
// ttyS1, tty1, the receiver and the USB devices of the two serial adapters have no row.
TEST_F(DeviceListTest, ListsEveryKindInOrderWithLinksAndUsbDetails) {
    const DeviceList list = ListDevices();
    ASSERT_FALSE(list.reason) << list.reason.message();
    struct Row {
        DeviceKind kind;
        std::string devnode;
        std::vector<std::string> byId, byPath;
        std::string serial; // of the USB device, "-" for none above it
    };
    // Kinds come first in the order, then device names with their numbers compared as numbers:
    // ttyACM0, ttyS0, ttyS10, ttyUSB0. The printer's node 002/005 is bus 2 and device 5, each
    // padded to three digits.
    const std::vector<Row> expected = {
        {DeviceKind::SerialPort,
         "/dev/ttyACM0",
         {},
         {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0"},
         ""},
        {DeviceKind::SerialPort, "/dev/ttyS0", {}, {}, "-"},
        {DeviceKind::SerialPort, "/dev/ttyS10", {}, {}, "-"},
        {DeviceKind::SerialPort,
         "/dev/ttyUSB0",
         {"/dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00-port0"},
         {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
         "A10KZP3X"},
        {DeviceKind::UsbPrinter, "/dev/bus/usb/002/005", {}, {}, "ZV00123401"},
        {DeviceKind::UsbLinePrinter, "/dev/usb/lp0", {}, {}, "ZV00123401"},
        {DeviceKind::ParallelPort, "/dev/lp0", {}, {}, "-"},
    };
    // Must stop the test on a mismatch, since the loop below indexes the list by the table's
    // length.
    ASSERT_EQ(list.devices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DeviceIdentity& device = list.devices[i];
        SCOPED_TRACE(expected[i].devnode);
        EXPECT_EQ(device.kind, expected[i].kind);
        EXPECT_EQ(device.devnode, expected[i].devnode);
        EXPECT_EQ(device.byId, expected[i].byId);
        EXPECT_EQ(device.byPath, expected[i].byPath);
        // An empty serial and "-" differ: ttyACM0 has a USB device that reports no serial number,
        // while ttyS0 has no USB device at all.
        EXPECT_EQ(device.usb ? device.usb->serial : "-", expected[i].serial);
    }
}

TEST_F(DeviceListTest, AUsbDeviceCarriesItsIdsStringsAndBusPlace) {
    const DeviceList list = ListDevices();
    auto printer = std::find_if(list.devices.begin(), list.devices.end(),
                                [](const auto& d) { return d.kind == DeviceKind::UsbPrinter; });
    // Stops here when no printer was found, because the lines below dereference the iterator.
    ASSERT_NE(printer, list.devices.end());
    ASSERT_TRUE(printer->usb);
    EXPECT_EQ(printer->usb->vendorId, usb::kZarvoVendorId);
    EXPECT_EQ(printer->usb->productId, 0x0001);
    EXPECT_EQ(printer->usb->product, "Zarvo TTP 2030");
    EXPECT_EQ(printer->usb->busNumber, 2);
    EXPECT_EQ(printer->usb->deviceNumber, 5);
    // The sysname is the name the device was added under, not its full sysfs path.
    EXPECT_EQ(printer->sysname, "2-1");
}

TEST_F(DeviceListTest, TheVendorFilterChoosesTheUsbPrinters) {
    struct Case {
        usb::VendorFilter filter;
        std::vector<std::string> printers;
    };
    // The default filter finds the one printer of the Zarvo vendor. The second case names another
    // vendor and gets the receiver instead. With the flag set, all four USB devices come, the
    // serial adapters included, ordered by bus and then device number: 001/003, 001/004, 002/005,
    // 002/006.
    for (const Case& c : {
             Case{{}, {"/dev/bus/usb/002/005"}},
             Case{{false, 0x046d}, {"/dev/bus/usb/002/006"}},
             Case{{true, 0},
                  {"/dev/bus/usb/001/003", "/dev/bus/usb/001/004", "/dev/bus/usb/002/005",
                   "/dev/bus/usb/002/006"}},
         }) {
        std::vector<std::string> printers;
        for (const DeviceIdentity& device : ListDevices(c.filter).devices) {
            if (device.kind == DeviceKind::UsbPrinter) {
                printers.push_back(device.devnode);
            }
        }
        EXPECT_EQ(printers, c.printers) << c.filter.vendorId;
    }
}

TEST(DeviceAccessTest, EachDeviceSaysWhetherThisUserMayOpenIt) {
    Testbed bed;
    // Names no machine has, so that the one without a file in the testbed is missing.
    const std::string adapter = bed.AddUsbDevice("1-2", "0403", "6001", "", "", 1, 3);
    bed.AddNode("tty", "ttyUSB90", adapter, "ttyUSB90", "188:90");
    bed.AddNode("tty", "ttyUSB91", adapter, "ttyUSB91", "188:91");
    // Both ttys exist in sysfs, but just ttyUSB90 gets a file. So it can be opened, and ttyUSB91
    // is still listed, as missing. The list's order makes them entries 0 and 1.
    bed.MakeFile("/dev/ttyUSB90");
    const DeviceList list = ListDevices();
    ASSERT_EQ(list.devices.size(), 2u);
    EXPECT_EQ(list.devices[0].access.state, AccessState::CanOpen);
    EXPECT_EQ(list.devices[1].access.state, AccessState::Missing);
}

TEST(EmptyMachineTest, ListsNothingAndNoFailure) {
    Testbed bed;
    const DeviceList list = ListDevices();
    EXPECT_FALSE(list.reason);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(list.devices.empty()) << list.devices.front().syspath;
}

} // namespace
} // namespace zarvo::devices
