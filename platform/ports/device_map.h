// device_map.h - which Linux device a port name of the tools stands for.
//
// The tools name their ports as the printers' documentation does ("COM1:".."COM3:",
// "LPT1:".."LPT4:"), in menus and messages alike. On Linux each name maps to a device file:
//   "COMn:"  $ZARVO_COMn when set, else /dev/ttyS(n-1)
//   "LPTn:"  $ZARVO_LPTn when set, else /dev/lp(n-1)
// so a USB serial adapter, /dev/usb/lp0 or a pseudo-terminal can stand in for a port.
// The trailing colon is optional ("COM1" maps the same).
#pragma once

#include <string>
#include <string_view>

namespace zarvo::ports {

// The device path for a port name; empty for a name that is no COM or LPT port.
std::string DevicePathForPort(std::string_view portName);

} // namespace zarvo::ports
