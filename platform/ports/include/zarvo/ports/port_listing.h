// port_listing.h - what --list-ports shows: the ports with their devices, then the devices
// found on this machine that a port could be mapped to.
//
//   ListPortLines(ports, sources, found)  the text, one entry a line, '\n' after each
//
// Ports: "  COM1:  /dev/ttyUSB0  (--port)  can open", where the parenthesis says where the
// mapping came from (device_map.h) and the last word whether this user may open the device
// (AccessText of zarvo/devices/device_access.h): "can open", "missing", or "no access" with
// the owning group and the usermod command.
// Devices found, from the kernel's device database (zarvo/devices/device_list.h), each with
// the same last word:
//   /dev/serial/by-id/*        "-> /dev/ttyUSB0", the device the link leads to
//   /dev/serial/by-path/*      the same; two adapters without serial numbers share a by-id
//                              name but never a by-path one
//   /dev/ttyUSB*, /dev/ttyACM* "USB serial VVVV:PPPP", with the product and the serial
//                              number when the USB device has them (any other tty on USB too)
//   /dev/ttyS*                 "on-board serial port", only those with a UART
//   any other tty with hardware "serial port"
//   /dev/usb/lp*               "USB printer", with the USB details as above
//   /dev/lp*                   "parallel port"
// "  none" stands for no device found.
#pragma once

#include "zarvo/devices/device_list.h"
#include "zarvo/ports/device_map.h"

#include <span>
#include <string>
#include <string_view>

namespace zarvo::ports {

std::string ListPortLines(std::span<const std::string_view> ports, const DeviceMapSources& sources,
                          const devices::DeviceList& found = devices::ListDevices());

} // namespace zarvo::ports
