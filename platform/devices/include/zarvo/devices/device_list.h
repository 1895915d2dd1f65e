// device_list.h - the devices this machine has that the kit's tools can reach, from the
// kernel's device database (libudev), in place of a walk through /dev and /sys.
//
//   ListDevices(filter)  every SerialPort, UsbPrinter, UsbLinePrinter and ParallelPort
//                        (device_identity.h), ordered by kind and then by NaturalLess of
//                        the device file; reason set, and no device, when the database
//                        cannot be read
//
// The by-id and by-path links and the USB strings come from udev's database and sysfs as
// they stand at the call; on a machine where udev does not run, the links are empty and
// everything else is still there. A tty without a parent device (a virtual console, a
// pseudo-terminal) and an on-board port whose UART sysfs reports as type 0 (a name without
// hardware) are not listed. USB printers are the devices the filter takes, by default the
// one of ZARVO_USB_VENDOR.
#pragma once

#include "zarvo/devices/device_identity.h"
#include "zarvo/usb/vendor_filter.h"

#include <system_error>
#include <vector>

namespace zarvo::devices {

struct DeviceList {
    std::vector<DeviceIdentity> devices;
    std::error_code reason; // why the database could not be read; devices is then empty
};

DeviceList ListDevices(const usb::VendorFilter& filter = usb::VendorFilterFromEnvironment());

} // namespace zarvo::devices
