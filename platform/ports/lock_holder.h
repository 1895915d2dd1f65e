// lock_holder.h - who holds a port device that the kit found busy.
//
// A port is held through its lock file (the first line names the holder's process id) or
// through an flock on the device, which the kernel lists in /proc/locks by the device's
// inode. The lock file is looked at first, since it also names the program; otherwise the
// first flock on the device's inode gives the process, and /proc/PID/comm its name.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace zarvo::ports {

struct LockHolder {
    pid_t pid = 0;
    std::string name; // empty when the process cannot be asked
};

// The holder of devicePath, or nothing when no live holder is known (or it is this process
// only through another lock than the asked one: callers treat that like any other holder).
std::optional<LockHolder> FindLockHolder(const std::string& devicePath);

} // namespace zarvo::ports
