// port_listing.h - what --list-ports shows: the ports with their devices, then the devices
// found on this machine that a port could be mapped to.
//
//   ListPortLines(ports, sources, roots)  the text, one entry a line, '\n' after each
//
// Ports: "  COM1:  /dev/ttyUSB0  (--port)  can open", where the parenthesis says where the
// mapping came from (device_map.h) and the last word whether this user may open the device:
// "can open", "missing", or "no access" with the owning group and the usermod command.
// Devices found, each with the same last word:
//   /dev/serial/by-id/*        "-> /dev/ttyUSB0", the device the link leads to
//   /dev/ttyUSB*, /dev/ttyACM* "USB serial VVVV:PPPP", with the product and the serial
//                              number when sysfs has them
//   /dev/ttyS*                 "on-board serial port", only those whose UART sysfs reports
//                              (a type other than 0): the rest are names without hardware
//   /dev/usb/lp*               "USB printer"
//   /dev/lp*                   "parallel port"
// "  none" stands for no device found. Both roots are injectable, so a test can lay out a
// machine in a folder.
#pragma once

#include "zarvo/ports/device_map.h"

#include <span>
#include <string>
#include <string_view>

namespace zarvo::ports {

struct SystemRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

std::string ListPortLines(std::span<const std::string_view> ports, const DeviceMapSources& sources,
                          const SystemRoots& roots = {});

} // namespace zarvo::ports
