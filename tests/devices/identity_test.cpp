// Which paths name a device, and the order of listings.
#include "zarvo/devices/device_identity.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zarvo::devices {
namespace {

namespace fs = std::filesystem;

TEST(NamesTest, ThePathsThatNameADevice) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("zarvo-names-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    DeviceIdentity device;
    device.devnode = "/dev/ttyUSB0";
    device.byId = {"/dev/serial/by-id/usb-Maker_Cable_A10-if00"};
    device.byPath = {"/dev/serial/by-path/pci-0:2:1.0"};
    // A link of the user's own to the node, another to the by-id link; the device itself
    // need not be there (it has just gone).
    fs::create_symlink("/dev/ttyUSB0", folder / "to-node");
    fs::create_symlink("/dev/serial/by-id/usb-Maker_Cable_A10-if00", folder / "to-by-id");
    // Two steps with a relative target: "to-node" is looked up in the link's own folder, and that
    // link then leads to /dev/ttyUSB0.
    fs::create_symlink("to-node", folder / "relative");
    fs::create_symlink("/dev/ttyUSB1", folder / "to-other");
    struct Case {
        std::string path;
        bool names;
    };
    // A path need not be spelled like the node: "/dev/./ttyUSB0" still names it. A common
    // beginning is not enough, so ttyUSB01 does not match ttyUSB0, and an empty path names
    // nothing.
    for (const Case& c : {
             Case{"/dev/ttyUSB0", true},
             Case{"/dev/./ttyUSB0", true},
             Case{"/dev/serial/by-id/usb-Maker_Cable_A10-if00", true},
             Case{"/dev/serial/by-path/pci-0:2:1.0", true},
             Case{(folder / "to-node").string(), true},
             Case{(folder / "to-by-id").string(), true},
             Case{(folder / "relative").string(), true},
             Case{(folder / "to-other").string(), false},
             Case{"/dev/ttyUSB01", false},
             Case{"", false},
         }) {
        EXPECT_EQ(Names(device, c.path), c.names) << c.path;
    }
    // Removes the links themselves and does not follow them to their targets.
    fs::remove_all(folder);
}

TEST(NaturalLessTest, NumbersCountAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // As plain text "ttyUSB10" would sort before "ttyUSB2"; as numbers 2 comes before 10. The
    // first difference decides, so 001/010 precedes 002/001. Equal names are not less than each
    // other, as sorting requires, and lp007 is not less than lp7, since leading zeros do not make
    // a number smaller.
    for (const Case& c : {
             Case{"/dev/ttyUSB2", "/dev/ttyUSB10", true},
             Case{"/dev/ttyUSB10", "/dev/ttyUSB2", false},
             Case{"/dev/ttyACM9", "/dev/ttyUSB0", true},
             Case{"/dev/ttyS1", "/dev/ttyS1", false},
             Case{"/dev/bus/usb/001/010", "/dev/bus/usb/002/001", true},
             Case{"/dev/lp", "/dev/lp0", true},
             Case{"lp007", "lp7", false},
         }) {
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

} // namespace
} // namespace zarvo::devices
