// --list-ports: the ports with their devices and origins, then the devices a machine has,
// on a testbed machine of the test's own.
#include "testbed.h"
#include "zarvo/ports/port_listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace zarvo::ports {
namespace {

using devices::testing::Testbed;

class PortListingTest : public ::testing::Test {
protected:
    // Removes variables such as ZARVO_COM1 that the shell running the tests may have set, so that
    // they are gone from the environment before each test of this fixture.
    void SetUp() override {
        for (std::string_view name : kPortNames) {
            ::unsetenv(("ZARVO_" + std::string(name)).c_str());
        }
    }

    // A USB serial adapter with its by-id and by-path links and their files.
    void AddUsbSerial(const std::string& tty, const std::string& serial) {
        // The USB place 1-2 and the device number 188:0 are fixed, so a test can add one adapter
        // this way.
        const std::string device =
            bed.AddUsbDevice("1-2", "0403", "6001", "USB Serial Cable", serial, 1, 3);
        const std::string byId = "/dev/serial/by-id/usb-Maker_Cable_" + serial + "-if00";
        const std::string byPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0";
        bed.AddNode("tty", tty, device, tty, "188:0", {byId, byPath});
        bed.MakeFile("/dev/" + tty);
        // AddNode only records the links as a udev property. These calls create them as files too,
        // so that a port mapped to the by-id path can be opened. From /dev/serial/by-id,
        // "../../ttyUSB0" leads to /dev/ttyUSB0.
        bed.MakeLink(byId, "../../" + tty);
        bed.MakeLink(byPath, "../../" + tty);
    }

    void AddUart(const std::string& tty, const std::string& type) {
        // The first UART of a test creates the shared parent and later ones reuse it.
        if (uarts.empty()) {
            uarts = bed.Add("platform", "serial8250", {}, {}, {});
        }
        // Takes the number after the four letters of "ttyS" and adds it to 64 for the minor
        // number: ttyS10 gives 4:74. A name without a number there makes std::stoi throw.
        bed.AddNode("tty", tty, uarts, tty, "4:" + std::to_string(64 + std::stoi(tty.substr(4))),
                    {}, {{"type", type}});
        bed.MakeFile("/dev/" + tty);
    }

    Testbed bed;
    std::string uarts;
};

TEST_F(PortListingTest, ListsPortsThenEveryKindOfDeviceFound) {
    AddUsbSerial("ttyUSB0", "A10KZP3X");
    const std::string modem = bed.AddUsbDevice("1-3", "1d6b", "0104", "", "", 1, 4);
    bed.AddNode("tty", "ttyACM0", modem, "ttyACM0", "166:0");
    bed.MakeFile("/dev/ttyACM0");
    AddUart("ttyS0", "4");
    AddUart("ttyS1", "0"); // a name without a UART behind it
    AddUart("ttyS10", "4");
    // With empty strings the product name and serial number are absent from sysfs, and the
    // printer's line then shows its ids alone.
    const std::string printer =
        bed.AddUsbDevice("2-1", devices::testing::ZarvoVendorText(), "0001", "", "", 2, 5);
    bed.AddNode("usbmisc", "lp0", printer, "usb/lp0", "180:0");
    bed.MakeFile("/dev/usb/lp0");
    bed.AddNode("lp", "lp0", bed.Add("parport", "parport0", {}, {}, {}), "lp0", "6:0");
    bed.MakeFile("/dev/lp0");

    DeviceMapSources sources;
    sources.options = {{"COM1", "/dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00"}};
    const std::string_view ports[] = {"COM1", "COM2"};
    // COM2 can be opened although ttyS1 is not among the devices found: the port's line looks at
    // the file, which exists, while the device list leaves out a UART of type 0. The links come
    // before the nodes, and the printer has one line, under /dev/usb/lp0, with none for its node
    // below /dev/bus/usb.
    EXPECT_EQ(ListPortLines(ports, sources),
              "Ports:\n"
              "  COM1:  /dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00  (--port)  can open\n"
              "  COM2:  /dev/ttyS1  (built-in default)  can open\n"
              "Devices found:\n"
              "  /dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00  -> /dev/ttyUSB0  can open\n"
              "  /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0  -> /dev/ttyUSB0  can open\n"
              "  /dev/ttyUSB0  USB serial 0403:6001 \"USB Serial Cable\" serial A10KZP3X  "
              "can open\n"
              "  /dev/ttyACM0  USB serial 1d6b:0104  can open\n"
              "  /dev/ttyS0  on-board serial port  can open\n"
              "  /dev/ttyS10  on-board serial port  can open\n"
              "  /dev/usb/lp0  USB printer " +
                  devices::testing::ZarvoVendorText() +
                  ":0001  can open\n"
                  "  /dev/lp0  parallel port  can open\n");
}

// A device's strings and a port map's devices come from outside: an escape sequence in one
// is shown, never sent to the terminal.
TEST_F(PortListingTest, StringsFromOutsideAreShownWithTheirControlsEscaped) {
    // A hex escape in C++ runs on as long as hex digits follow. The characters after these, "]"
    // and "[", are none, so each escape ends where it should.
    const std::string device =
        bed.AddUsbDevice("1-2", "0403", "6001", "Cable\x1b]0;owned\x07", "A1\x1b[2J", 1, 3);
    bed.AddNode("tty", "ttyUSB0", device, "ttyUSB0", "188:0");
    bed.MakeFile("/dev/ttyUSB0");
    DeviceMapSources sources;
    // 0x9b is a control character above the ASCII range, which some terminals take as the start of
    // an escape sequence. It must be escaped like 0x1b, and the expected text shows it as the four
    // characters \x9b.
    sources.options = {{"COM1", "/dev/tty\x9bUSB0"}};
    const std::string_view ports[] = {"COM1"};
    EXPECT_EQ(ListPortLines(ports, sources),
              "Ports:\n"
              "  COM1:  /dev/tty\\x9bUSB0  (--port)  missing\n"
              "Devices found:\n"
              "  /dev/ttyUSB0  USB serial 0403:6001 \"Cable\\x1b]0;owned\\x07\" serial "
              "A1\\x1b[2J  can open\n");
}

TEST_F(PortListingTest, AMachineWithoutDevicesSaysNone) {
    // The node has its file, yet type 0 keeps it out, so the list still ends in "none". The mapped
    // port is shown even though its device is missing.
    AddUart("ttyS0", "0");
    DeviceMapSources sources;
    sources.options = {{"LPT1", "/dev/lp-gone"}};
    const std::string_view ports[] = {"LPT1"};
    EXPECT_EQ(ListPortLines(ports, sources),
              "Ports:\n  LPT1:  /dev/lp-gone  (--port)  missing\nDevices found:\n  none\n");
}

TEST(PortListingOfTheDatabaseTest, SaysWhenTheDatabaseCannotBeRead) {
    const std::string_view ports[] = {"COM1"};
    devices::DeviceList unreadable;
    // The list is passed in with a failure set, so the test needs no machine whose database cannot
    // be read. The ports are still printed, and the reason's message takes the place of the
    // devices.
    unreadable.reason = std::make_error_code(std::errc::permission_denied);
    DeviceMapSources sources;
    sources.options = {{"COM1", "/nonexistent/tty"}};
    EXPECT_EQ(ListPortLines(ports, sources, unreadable),
              "Ports:\n  COM1:  /nonexistent/tty  (--port)  missing\nDevices found:\n"
              "  cannot read the device database: Permission denied\n");
}

TEST(PortListingOnThisMachineTest, RunsOnTheRealDatabase) {
    const std::string_view ports[] = {"COM1", "LPT1"};
    // No testbed lives here, so the queries reach the real machine. Its devices are unknown to the
    // test, which therefore checks just the fixed parts of the text.
    const std::string text = ListPortLines(ports, SystemDeviceMapSources());
    EXPECT_TRUE(text.starts_with("Ports:\n  COM1:  ")) << text;
    EXPECT_NE(text.find("\nDevices found:\n"), std::string::npos) << text;
}

} // namespace
} // namespace zarvo::ports
