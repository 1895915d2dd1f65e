// --list-ports: the ports with their devices and origins, then the devices a machine has,
// on a machine laid out in a folder (a /dev and a /sys of its own).
#include "zarvo/ports/port_listing.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

namespace fs = std::filesystem;

// Checks the text of ListPortLines against a small machine built from plain files and links below
// a temporary folder. Touch, AddUsbSerial and AddUart lay out its dev and sys trees, and roots
// tells the listing to search there instead of in the real ones. The port section still goes by
// the device map, whose built-in defaults are absolute paths outside that folder. The last test
// leaves roots out and runs on the machine itself.
class PortListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable set in the shell would replace the device and the origin expected for a port.
        for (std::string_view name : kPortNames) {
            ::unsetenv(("ZARVO_" + std::string(name)).c_str());
        }
        root = fs::temp_directory_path() / ("zarvo-listing-" + std::to_string(::getpid()));
        roots = {(root / "dev").string(), (root / "sys").string()};
        fs::create_directories(root / "dev");
        // Present even when a test adds no tty, as it would be on a machine without serial ports.
        fs::create_directories(root / "sys/class/tty");
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes the folders on the way, so callers can name a deep path at once. The result is an
    // ordinary file, which opens without any hardware and is therefore listed as "can open".
    void Touch(const fs::path& path, const std::string& content = {}) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    // A USB serial adapter: its tty in /dev, and in sysfs the tty's device link into the
    // interface below the USB device that holds the ids.
    void AddUsbSerial(const std::string& tty, const std::string& ids, const std::string& serial) {
        Touch(root / "dev" / tty);
        // The path is fixed, so a second adapter in the same test would overwrite the ids of the
        // first.
        const fs::path device = root / "sys/devices/pci0/usb1/1-2";
        // The ids come as "0403:6001": the first four characters are the vendor, and the product
        // starts at index 5, after the colon. The newline is there because sysfs files end in one.
        Touch(device / "idVendor", ids.substr(0, 4) + "\n");
        Touch(device / "idProduct", ids.substr(5) + "\n");
        Touch(device / "product", "USB Serial Cable\n");
        // Not every adapter has a serial number; with an empty argument the file is left out
        // altogether.
        if (!serial.empty()) {
            Touch(device / "serial", serial + "\n");
        }
        fs::create_directories(device / "1-2:1.0" / tty);
        fs::create_directories(root / "sys/class/tty" / tty);
        // The link ends in 1-2:1.0/ttyUSB0, two levels below the folder 1-2 that holds the ids, so
        // the listing has to climb from the link's target to find them.
        fs::create_directory_symlink(device / "1-2:1.0" / tty,
                                     root / "sys/class/tty" / tty / "device");
    }

    // A type of "0" marks a port name that the kernel provides without hardware; the tests use "4"
    // for a port that is really there.
    void AddUart(const std::string& tty, const std::string& type) {
        Touch(root / "dev" / tty);
        Touch(root / "sys/class/tty" / tty / "type", type + "\n");
    }

    fs::path root;
    SystemRoots roots;
};

TEST_F(PortListingTest, ListsPortsThenEveryKindOfDeviceFound) {
    AddUsbSerial("ttyUSB0", "0403:6001", "A10KZP3X");
    // Nothing in sys describes this one, so its line is expected to say just "USB serial", without
    // ids or product.
    Touch(root / "dev/ttyACM0");
    AddUart("ttyS0", "4");
    AddUart("ttyS1", "0"); // a name without a UART behind it
    // With ttyS0 this shows that numbers of more than one digit are accepted and that ttyS10 comes
    // after ttyS0.
    AddUart("ttyS10", "4");
    Touch(root / "dev/usb/lp0");
    Touch(root / "dev/lp0");
    Touch(root / "dev/lpx"); // no number: not a printer port
    fs::create_directories(root / "dev/serial/by-id");
    // The target is relative to the link's own folder: two levels up from dev/serial/by-id is dev,
    // which gives dev/ttyUSB0, the path the listing must show after the arrow.
    fs::create_symlink("../../ttyUSB0", root / "dev/serial/by-id/usb-Maker_Cable_A10KZP3X-if00");

    const std::string dev = roots.dev;
    DeviceMapSources sources;
    sources.options = {{"COM1", dev + "/serial/by-id/usb-Maker_Cable_A10KZP3X-if00"}};
    const std::string_view ports[] = {"COM1", "COM2"};
    // Devices come grouped by kind: stable by-id links, USB serial, on-board serial, USB printers,
    // parallel ports. ttyS1 and lpx must be absent. COM2 keeps its built-in /dev/ttyS1, which is
    // not below the test's root, so that part of the expected text depends on the real machine.
    EXPECT_EQ(ListPortLines(ports, sources, roots),
              "Ports:\n"
              "  COM1:  " +
                  dev +
                  "/serial/by-id/usb-Maker_Cable_A10KZP3X-if00  (--port)  can open\n"
                  "  COM2:  /dev/ttyS1  (built-in default)  " +
                  (fs::exists("/dev/ttyS1") ? "can open" : "missing") +
                  "\n"
                  "Devices found:\n"
                  "  " +
                  dev + "/serial/by-id/usb-Maker_Cable_A10KZP3X-if00  -> " + dev +
                  "/ttyUSB0  can open\n"
                  "  " +
                  dev +
                  "/ttyUSB0  USB serial 0403:6001 \"USB Serial Cable\" serial "
                  "A10KZP3X  can open\n"
                  "  " +
                  dev +
                  "/ttyACM0  USB serial  can open\n"
                  "  " +
                  dev +
                  "/ttyS0  on-board serial port  can open\n"
                  "  " +
                  dev +
                  "/ttyS10  on-board serial port  can open\n"
                  "  " +
                  dev +
                  "/usb/lp0  USB printer  can open\n"
                  "  " +
                  dev + "/lp0  parallel port  can open\n");
}

TEST_F(PortListingTest, AMachineWithoutDevicesSaysNone) {
    // The name exists in dev, but type 0 keeps it out of the list, so the section must say "none"
    // rather than stay empty.
    AddUart("ttyS0", "0");
    DeviceMapSources sources;
    // This path is never created. The port is still listed with its origin, and only its state
    // says "missing".
    sources.options = {{"LPT1", (root / "dev/lp-gone").string()}};
    const std::string_view ports[] = {"LPT1"};
    EXPECT_EQ(ListPortLines(ports, sources, roots),
              "Ports:\n  LPT1:  " + (root / "dev/lp-gone").string() +
                  "  (--port)  missing\nDevices found:\n  none\n");
}

TEST(PortListingOnThisMachineTest, RunsOnTheRealDevAndSys) {
    const std::string_view ports[] = {"COM1", "LPT1"};
    const std::string text = ListPortLines(ports, SystemDeviceMapSources());
    // Which devices exist differs from machine to machine, so only the parts of the layout that
    // are always there are compared.
    EXPECT_TRUE(text.starts_with("Ports:\n  COM1:  ")) << text;
    EXPECT_NE(text.find("\nDevices found:\n"), std::string::npos) << text;
}

} // namespace
} // namespace zarvo::ports
