#include "zarvo/devices/device_access.h"

#include <grp.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::devices {

DeviceAccess AccessOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {AccessState::Missing, {}};
    }
    if (::access(path.c_str(), R_OK | W_OK) == 0) {
        return {AccessState::CanOpen, {}};
    }
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || std::string_view(owner->gr_name) == "root") {
        return {AccessState::NoAccess, {}};
    }
    return {AccessState::NoAccess, owner->gr_name};
}

std::string AccessText(const DeviceAccess& access) {
    switch (access.state) {
    case AccessState::CanOpen:
        return "can open";
    case AccessState::Missing:
        return "missing";
    case AccessState::NoAccess:
        break;
    }
    if (access.group.empty()) {
        return "no access";
    }
    return "no access: group " + access.group + " (sudo usermod -aG " + access.group + " $USER)";
}

} // namespace zarvo::devices
