// usb_control_commands.h - what the USB face's control socket does with one line: a command
// to a printer of the bus, and the line it answers, "ok ..." or "error ...":
//   unplug N                   printer N (0-based) is pulled out
//   paper N ready|out|jam      the paper state its port status reports
//   hold N on|off              printer N takes no bytes (writes time out) / takes them again
//   driver N                   "ok usblp", "ok usbfs" (claimed by a program) or "ok none"
//   received N                 "ok COUNT HEX": every byte printer N received so far
//   reply N TAG HEX            printer N answers the tag TAG with the bytes HEX
#pragma once

#include "usb_bus.h"

#include <string>

namespace zarvo::vp {

// The answer without its line end.
std::string RunControlCommand(UsbBus& bus, const std::string& line);

} // namespace zarvo::vp
