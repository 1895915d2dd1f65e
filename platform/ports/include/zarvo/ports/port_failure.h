// port_failure.h - the one line that tells a user why a port could not be used.
//
//   DescribePortFailure(portName, device, action, reason)
//
// returns, without a trailing newline,
//   "<port>: cannot <action> <device>: <system's reason>[; <the fix>]"
// e.g. "COM1: cannot open /dev/ttyUSB0: Permission denied; the device belongs to group
// dialout: sudo usermod -aG dialout $USER, then log in again".
// portName may carry the tools' trailing colon ("COM1:") or not; action is "open", "lock",
// "configure", "read" or "write". The fix is added where one helps:
//   EACCES                  the group owning the device and the usermod command
//   EBUSY / EWOULDBLOCK     on "open" or "lock": the holder's process id and name
//                           (lock_holder.h), when one can be found
//   ENOENT                  "see --list-ports"
// An empty device (a name that maps to none) and an empty reason are left out of the line.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace zarvo::ports {

std::string DescribePortFailure(std::string_view portName, const std::string& device,
                                std::string_view action, std::error_code reason);

} // namespace zarvo::ports
