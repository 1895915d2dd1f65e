// device_identity.h - one device of the kernel's device database as the kit's tools see it:
// what it is, its device file, the names udev gives it and, for a USB device, who made it.
//
//   DeviceKind            what the device is to the tools (below)
//   UsbDetails            the USB device's ids, product and serial-number strings, bus and
//                         device number
//   DeviceIdentity        kind, sysfs name and path, device file, by-id and by-path links,
//                         the USB device (itself or the one above it), this user's access
//   Names(device, path)   whether path names this device (below)
//   NaturalLess(a, b)     "ttyUSB2" before "ttyUSB10": the order of every listing
//
// Kinds:
//   SerialPort      a tty with hardware behind it: a USB serial adapter (ttyUSB, ttyACM), an
//                   on-board UART (ttyS, only those with a UART), any other tty with a parent
//   UsbPrinter      a USB device that the vendor filter takes (zarvo/usb/vendor_filter.h):
//                   the Zarvo printers; the device file is its usbfs node /dev/bus/usb/B/D
//   UsbLinePrinter  a printer the kernel's usblp driver holds: /dev/usb/lpN (usbmisc)
//   ParallelPort    a parallel port of the lp driver: /dev/lpN
//   WatchedPath     a path a caller watches (device_events.h), for a name that no device of
//                   the database carries: a symlink of the user's own, a pseudo-terminal
//
// Names(device, path) is true when path is the device file, one of its by-id or by-path
// links, or a path whose symbolic links lead to the device file (followed without needing
// the device file to exist, so a link of the user's own still matches a device that has just
// gone). A caller keeps the path it was given (the mapped device of a port) and asks each
// device of an event with it.
#pragma once

#include "zarvo/devices/device_access.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::devices {

enum class DeviceKind { SerialPort, UsbPrinter, UsbLinePrinter, ParallelPort, WatchedPath };

struct UsbDetails {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string product; // the product string, empty when the device gives none
    std::string serial;  // the serial-number string, empty when the device gives none
    int busNumber = 0;
    int deviceNumber = 0;
};

struct DeviceIdentity {
    DeviceKind kind = DeviceKind::SerialPort;
    std::string sysname;             // "ttyUSB0", "lp0", "1-2"; empty for a WatchedPath
    std::string syspath;             // "/sys/devices/..."; empty for a WatchedPath
    std::string devnode;             // "/dev/ttyUSB0"; for a WatchedPath the path itself
    std::vector<std::string> byId;   // /dev/serial/by-id/... and the like, sorted
    std::vector<std::string> byPath; // /dev/serial/by-path/... and the like, sorted
    std::optional<UsbDetails> usb;   // the USB device itself, or the one above a tty or lp
    DeviceAccess access;             // when the device was listed or its event came
};

bool Names(const DeviceIdentity& device, const std::string& path);
bool NaturalLess(std::string_view a, std::string_view b);

} // namespace zarvo::devices
