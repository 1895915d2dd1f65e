// The line that tells of a USB printer plugged in or unplugged: the device's serial-number
// string comes from the device and is shown with its controls escaped.
#include "zarvo/common/usb_plug_line.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(UsbPlugLineTest, TheDevicesSerialIsShownWithItsControlsEscaped) {
    devices::DeviceEvent event;
    event.device.kind = devices::DeviceKind::UsbPrinter;
    event.device.usb = devices::UsbDetails{0xf5a0, 0x0101, "TTP", "ZV\x1b]0;owned\x07" "1", 2, 5};
    EXPECT_EQ(UsbPlugLine(event, "choice 7 lists it"),
              "USB printer ZV\\x1b]0;owned\\x071 plugged in; choice 7 lists it");
    event.change = devices::DeviceChange::Removed;
    EXPECT_EQ(UsbPlugLine(event, "choice 7 lists it"), "USB printer ZV\\x1b]0;owned\\x071 unplugged");
}

} // namespace
} // namespace zarvo
