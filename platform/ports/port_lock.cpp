#include "zarvo/ports/port_lock.h"

#include "lock_judgement.h"
#include "zarvo/files/regular_file.h"
#include "zarvo/ports/port_report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

constexpr const char* kLockDirectories[] = {
    "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
    "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock",
};

// A lock file that names no process yet is taken for a writer still filling it in.
constexpr std::time_t kUnfinishedLockSeconds = 5;
constexpr int kTakeAttempts = 3;

std::string FirstLineOf(const char* path) {
    std::string line;
    if (std::FILE* file = std::fopen(path, "re")) {
        for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
            line.push_back(static_cast<char>(c));
        }
        std::fclose(file);
    }
    return line;
}

std::string HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string MachineId() {
    std::string id = FirstLineOf("/etc/machine-id");
    return id.empty() ? FirstLineOf("/var/lib/dbus/machine-id") : id;
}

// The kit's one rule for a lock file found in place (port_lock.h): held while someone holds
// an flock on it, else as its content says (lock_judgement.h).
LockJudgement JudgeLockFile(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return {LockState::Held, {}};
    }
    std::string content;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 && content.size() < 4096) {
        content.append(chunk, static_cast<std::size_t>(got));
    }
    struct stat info {};
    const bool young =
        ::fstat(fd, &info) == 0 && std::time(nullptr) - info.st_mtime < kUnfinishedLockSeconds;
    return JudgeLockContent(content, young);
}

// Removes a stale lock file, unless another process took it since it was judged stale.
// False with errno set when it stays.
bool RemoveStale(const std::string& path, int fd) {
    struct stat held {
    }, current{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &current) == 0 &&
        held.st_ino == current.st_ino && held.st_dev == current.st_dev) {
        return ::unlink(path.c_str()) == 0;
    }
    return true;
}

enum class Found { None, Held, Removed, StaysStale };

// What stands at a lock file's place and is no file (a pipe, a link, a device, a folder)
// locks nothing, whoever put it there: it goes like a stale file, or stays, told.
Found ClearNoLock(const std::string& path, const std::string& what) {
    if (::unlink(path.c_str()) == 0) {
        ReportPortNotice("lock file " + path + " was " + what + ": removed");
        return Found::Removed;
    }
    if (errno == ENOENT) {
        return Found::None;
    }
    ReportPortNotice("lock file " + path + " is " + what +
                     ", and cannot be removed: " + std::strerror(errno) +
                     "; the port is used while nobody holds the device's flock");
    return Found::StaysStale;
}

// Looks at the lock file at path: none there, held, stale and removed, or stale and
// impossible to remove (told through the port reporter). It is opened without following a
// link or waiting on a pipe, since anyone may put one in the lock directory.
Found ClearStale(const std::string& path) {
    const files::InputFile opened = files::OpenRegularFile(path, files::Links::kRefuse);
    if (opened.missing) {
        return Found::None;
    }
    if (opened.notRegular) {
        return ClearNoLock(path, opened.reason);
    }
    if (opened.fd < 0) {
        return Found::Held; // another user's file we may not read: not ours to judge
    }
    const int existing = opened.fd;
    const LockJudgement judgement = JudgeLockFile(existing);
    Found found = Found::Held;
    if (judgement.state == LockState::Stale) {
        found = Found::Removed;
        if (!RemoveStale(path, existing)) {
            found = Found::StaysStale;
            ReportPortNotice("stale lock file " + path + " (" + judgement.why +
                             ") cannot be removed: " + std::strerror(errno) +
                             "; the port is used while nobody holds the device's flock");
        }
    }
    ::close(existing);
    return found;
}

} // namespace

std::string PortLock::LockFilePath(const std::string& devicePath) {
    const char* directory = nullptr;
    for (const char* candidate : kLockDirectories) {
        struct stat info {};
        if (::stat(candidate, &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(candidate, W_OK | X_OK) == 0) {
            directory = candidate;
            break;
        }
    }
    if (directory == nullptr) {
        return {};
    }
    std::string name = devicePath.starts_with("/dev/") ? devicePath.substr(5) : devicePath;
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return std::string(directory) + "/LCK.." + name;
}

bool PortLock::TakeLockFile(const std::string& devicePath) {
    std::error_code reason;
    return TakeLockFile(devicePath, reason);
}

bool PortLock::TakeLockFile(const std::string& devicePath, std::error_code& reason) {
    Release();
    reason.clear();
    const std::string path = LockFilePath(devicePath);
    if (path.empty()) {
        return true;
    }
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Locked before it is filled in, so nobody takes the empty file for stale.
            ::flock(fd, LOCK_EX | LOCK_NB);
            ::fchmod(fd, 0644);
            const std::string content =
                std::to_string(::getpid()) + "\n" + ExecutableName(::getpid()) + "\n" + HostName() +
                "\n" + MachineId() + "\n" + FirstLineOf("/proc/sys/kernel/random/boot_id") + "\n";
            if (::write(fd, content.data(), content.size()) !=
                static_cast<ssize_t>(content.size())) {
                reason.assign(errno != 0 ? errno : EIO, std::generic_category());
                ::unlink(path.c_str());
                ::close(fd);
                return false;
            }
            lockFileFd_ = fd;
            lockFilePath_ = path;
            guard_.emplace(path);
            return true;
        }
        if (errno != EEXIST) {
            // The directory refuses us: so would it any other tool
            reason.assign(errno, std::generic_category());
            return false;
        }
        switch (ClearStale(path)) {
        case Found::None:
        case Found::Removed:
            continue; // gone meanwhile, or removed: try again
        case Found::Held:
            reason = std::make_error_code(std::errc::device_or_resource_busy);
            return false;
        case Found::StaysStale:
            return true; // the device's flock alone guards the port
        }
    }
    reason = std::make_error_code(std::errc::device_or_resource_busy);
    return false;
}

ForeignOpen::ForeignOpen(const std::string& devicePath) : path_(devicePath) {
    const std::string lockPath = PortLock::LockFilePath(devicePath);
    if (lockPath.empty() || ClearStale(lockPath) != Found::StaysStale) {
        return;
    }
    // The stale file would block the other library's lock of this name; a name of our own
    // for the same device has a lock file of its own, and the device's flock still guards.
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && PortLock::LockDevice(fd_)) {
        ::flock(fd_, LOCK_UN);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
}

ForeignOpen::~ForeignOpen() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool PortLock::LockDevice(int deviceFd) {
    return ::flock(deviceFd, LOCK_EX | LOCK_NB) == 0;
}

void PortLock::Release() {
    if (lockFileFd_ >= 0) {
        guard_.reset(); // first: a signal meanwhile leaves the file rather than a later one's
        ::unlink(lockFilePath_.c_str());
        ::close(lockFileFd_);
        lockFileFd_ = -1;
        lockFilePath_.clear();
    }
}

int OpenExclusive(const std::string& devicePath, int flags, PortLock& lock, const char*& action,
                  std::error_code& reason) {
    action = "lock";
    if (!lock.TakeLockFile(devicePath, reason)) {
        return -1;
    }
    // O_NONBLOCK: open does not wait for a modem's carrier, and every wait is the caller's.
    const int fd = ::open(devicePath.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        action = "open";
    } else if (PortLock::LockDevice(fd)) {
        return fd;
    }
    reason = std::error_code(errno, std::generic_category());
    if (fd >= 0) {
        ::close(fd);
    }
    lock.Release();
    return -1;
}

} // namespace zarvo::ports
