// device_access.h - whether this user may open a device file, and the line that says so.
//
//   AccessOf(path)     CanOpen when the user may read and write it; Missing when there is no
//                      such file (a link that leads nowhere too); NoAccess otherwise, with the
//                      file's group when that is a group the user could join (not root)
//   AccessText(access) "can open", "missing", "no access", or
//                      "no access: group dialout (sudo usermod -aG dialout $USER)"
//
// The answer is the real user's (access(2)): the tools are not set-user-id programs.
#pragma once

#include <string>

namespace zarvo::devices {

enum class AccessState { CanOpen, Missing, NoAccess };

struct DeviceAccess {
    AccessState state = AccessState::Missing;
    std::string group; // NoAccess only: the file's group, empty when it is root or unknown
};

DeviceAccess AccessOf(const std::string& path);
std::string AccessText(const DeviceAccess& access);

} // namespace zarvo::devices
