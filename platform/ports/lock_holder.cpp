#include "lock_holder.h"

#include "zarvo/files/regular_file.h"
#include "zarvo/ports/port_lock.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zarvo::ports {
namespace {

// More than any lock file's five lines; what is longer is no lock file.
constexpr std::size_t kMostLockBytes = 4096;

// Signal 0 delivers nothing and only tests for the process; EPERM still proves it exists, under
// another user. The pid > 0 test matters because kill treats 0 and negative ids as process groups.
bool IsAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// from_chars skips no blanks, hence the loop for padded ids such as "      1234". Text after the
// digits is ignored; zero, negative and overflowing numbers give nothing.
std::optional<pid_t> ParsePid(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || end == text.data() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::optional<LockHolder> HolderFromLockFile(const std::string& devicePath) {
    const std::string path = PortLock::LockFilePath(devicePath);
    if (path.empty()) {
        return std::nullopt;
    }
    // Anyone may put a pipe or a link in the lock directory: it names nobody.
    const files::SmallFile file = files::ReadSmallFile(path, kMostLockBytes, files::Links::kRefuse);
    std::istringstream lines(file.text);
    std::string pidLine, programLine;
    if (!file.read || !std::getline(lines, pidLine)) {
        return std::nullopt;
    }
    std::getline(lines, programLine);
    const std::optional<pid_t> pid = ParsePid(pidLine);
    if (!pid || !IsAlive(*pid)) {
        return std::nullopt;
    }
    std::string name = ProcessName(*pid);
    if (name.empty()) {
        name = programLine.substr(programLine.rfind('/') + 1);
    }
    return LockHolder{*pid, name};
}

// /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF", the device as hex
// major:minor of the file system holding the inode, then the inode in decimal; blocked
// waiters are marked "->" and hold nothing.
std::optional<LockHolder> HolderFromFlock(const std::string& devicePath) {
    // stat follows symbolic links, so a link under /dev/serial/by-id is compared by the inode of
    // the device it leads to.
    struct stat info {};
    if (::stat(devicePath.c_str(), &info) != 0) {
        return std::nullopt;
    }
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pidText, where;
        fields >> id >> kind;
        // In a waiter's line the arrow stands where the kind otherwise does, so this one field
        // rules out both waiters and other kinds of lock.
        if (kind == "->" || kind != "FLOCK") {
            continue;
        }
        fields >> mode >> access >> pidText >> where;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        // "00:05:87" reads as major 0, minor 5, inode 87. These are compared with st_dev, the file
        // system holding the device node, and not with st_rdev, the device's own number.
        if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) {
            continue;
        }
        const std::optional<pid_t> pid = ParsePid(pidText);
        if (pid && major == ::major(info.st_dev) && minor == ::minor(info.st_dev) &&
            inode == info.st_ino) {
            return LockHolder{*pid, ProcessName(*pid)};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<LockHolder> FindLockHolder(const std::string& devicePath) {
    if (auto holder = HolderFromLockFile(devicePath)) {
        return holder;
    }
    return HolderFromFlock(devicePath);
}

} // namespace zarvo::ports
