/*
 * Turns a failed port call into one line for the user: port, action, device, the system's reason
 * and, where one is known, a remedy. DescribePortFailure assembles the line and FixFor picks the
 * remedy from the error code, looking up the device's group for a refused permission and the lock
 * holder for a busy port. Escaping is done once, on the finished line, so the helpers return raw
 * text.
 */
#include "zarvo/ports/port_failure.h"

#include "lock_holder.h"
#include "zarvo/text/shown_text.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>

namespace zarvo::ports {
namespace {

std::string OwningGroup(const std::string& device) {
    struct stat info {};
    if (device.empty() || ::stat(device.c_str(), &info) != 0) {
        return {};
    }
    // getgrgid returns storage that a later call may overwrite; the name is copied into the
    // returned string at once.
    if (const group* owner = ::getgrgid(info.st_gid)) {
        return owner->gr_name;
    }
    return {};
}

std::string FixFor(const std::string& device, std::string_view action, std::error_code reason) {
    // The codes below are errno values, and the same number in another category would mean
    // something else.
    if (reason.category() != std::generic_category() &&
        reason.category() != std::system_category()) {
        return {};
    }
    const int code = reason.value();
    if (code == EACCES) {
        const std::string group = OwningGroup(device);
        // No advice to join the root group, which would grant far more than this device.
        if (group.empty() || group == "root") {
            return {};
        }
        return "the device belongs to group " + group + ": sudo usermod -aG " + group +
               " $USER, then log in again";
    }
    // Limited to open and lock, because EWOULDBLOCK from a read or write only says that nothing
    // can be transferred at the moment.
    if ((code == EBUSY || code == EWOULDBLOCK) && (action == "open" || action == "lock")) {
        // The search runs after the failure, so the holder may have ended by now or be unknown;
        // the general wording below covers that.
        if (const auto holder = FindLockHolder(device)) {
            std::string who = "in use by process " + std::to_string(holder->pid);
            if (!holder->name.empty()) {
                who += " (" + holder->name + ")";
            }
            return who + ": close that program first";
        }
        return "in use by another program";
    }
    if (code == ENOENT) {
        return "see --list-ports";
    }
    return {};
}

} // namespace

std::string DescribePortFailure(std::string_view portName, const std::string& device,
                                std::string_view action, std::error_code reason) {
    if (portName.ends_with(':')) {
        portName.remove_suffix(1);
    }
    std::string line = std::string(portName) + ": cannot " + std::string(action);
    if (!device.empty()) {
        line += " " + device;
    }
    // A zero code ends the line after the device. With EACCES on a device of group lp the line
    // reads "LPT1: cannot open /dev/usb/lp0: Permission denied; the device belongs to group lp:
    // ...".
    if (reason) {
        line += ": " + reason.message();
        if (const std::string fix = FixFor(device, action, reason); !fix.empty()) {
            line += "; " + fix;
        }
    }
    // The device path and a holder's name come from outside.
    return text::ShownText(line);
}

} // namespace zarvo::ports
