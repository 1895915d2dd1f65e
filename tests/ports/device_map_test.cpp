// Port names to devices: the defaults, the ZARVO_* overrides, and names that are no port.
#include "platform/ports/device_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace zarvo::ports {
namespace {

class DeviceMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"ZARVO_COM1", "ZARVO_COM2", "ZARVO_COM3", "ZARVO_LPT1",
                                 "ZARVO_LPT2", "ZARVO_LPT3", "ZARVO_LPT4"}) {
            ::unsetenv(name);
        }
    }
};

TEST_F(DeviceMapTest, PortNamesMapToTheirDefaultDevices) {
    struct Case {
        const char* port;
        const char* device;
    };
    for (const Case& c :
         {Case{"COM1:", "/dev/ttyS0"}, Case{"COM3:", "/dev/ttyS2"}, Case{"COM2", "/dev/ttyS1"},
          Case{"LPT1:", "/dev/lp0"}, Case{"LPT4:", "/dev/lp3"}}) {
        EXPECT_EQ(DevicePathForPort(c.port), c.device) << c.port;
    }
}

TEST_F(DeviceMapTest, AnOverrideNamesTheDeviceOfItsPortOnly) {
    ::setenv("ZARVO_COM2", "/dev/ttyUSB0", 1);
    ::setenv("ZARVO_LPT1", "/dev/usb/lp0", 1);
    ::setenv("ZARVO_COM3", "", 1); // empty: the default holds
    EXPECT_EQ(DevicePathForPort("COM2:"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPort("LPT1:"), "/dev/usb/lp0");
    EXPECT_EQ(DevicePathForPort("COM1:"), "/dev/ttyS0");
    EXPECT_EQ(DevicePathForPort("COM3:"), "/dev/ttyS2");
    EXPECT_EQ(DevicePathForPort("LPT2:"), "/dev/lp1");
}

TEST_F(DeviceMapTest, NamesThatAreNoPortMapToNothing) {
    for (const char* name : {"", "COM", "COM0:", "COM10:", "com1:", "USB1:", "LPT:", "ttyS0"}) {
        EXPECT_EQ(DevicePathForPort(name), "") << name;
    }
}

} // namespace
} // namespace zarvo::ports
