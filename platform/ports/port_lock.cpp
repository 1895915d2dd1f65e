#include "port_lock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

std::string ExecutableName(pid_t pid) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(length));
    // The kernel marks an executable replaced on disk; the name is still the one that runs.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
    }
    return path.substr(path.rfind('/') + 1);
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

enum class LockState { Held, Stale };

LockState StateOfLockFile(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return LockState::Held;
    }
    std::string content;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0 && content.size() < 4096) {
        content.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t firstEnd = content.find('\n');
    const std::string pidText = content.substr(0, firstEnd);
    char* end = nullptr;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    const bool named = end != pidText.c_str() && pid > 0;
    if (!named) {
        struct stat info {};
        const bool young =
            ::fstat(fd, &info) == 0 && std::time(nullptr) - info.st_mtime < kUnfinishedLockSeconds;
        return young && content.empty() ? LockState::Held : LockState::Stale;
    }
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return LockState::Stale;
    }
    std::string recordedName;
    if (firstEnd != std::string::npos) {
        const std::size_t secondEnd = content.find('\n', firstEnd + 1);
        recordedName = content.substr(firstEnd + 1, secondEnd - firstEnd - 1);
    }
    const std::string runningName = ExecutableName(static_cast<pid_t>(pid));
    if (!recordedName.empty() && !runningName.empty()) {
        const std::string recordedBase = recordedName.substr(recordedName.rfind('/') + 1);
        if (recordedBase != runningName) {
            return LockState::Stale;
        }
    }
    return LockState::Held;
}

// Removes a stale lock file, unless another process took it since it was judged stale.
void RemoveStale(const std::string& path, int fd) {
    struct stat held {
    }, current{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &current) == 0 &&
        held.st_ino == current.st_ino && held.st_dev == current.st_dev) {
        ::unlink(path.c_str());
    }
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
    Release();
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
                ::unlink(path.c_str());
                ::close(fd);
                return false;
            }
            lockFileFd_ = fd;
            lockFilePath_ = path;
            return true;
        }
        if (errno != EEXIST) {
            return false; // the directory refuses us: so would it any other tool
        }
        const int existing = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (existing < 0) {
            continue; // removed meanwhile: try again
        }
        const LockState state = StateOfLockFile(existing);
        if (state == LockState::Stale) {
            RemoveStale(path, existing);
        }
        ::close(existing);
        if (state == LockState::Held) {
            return false;
        }
    }
    return false;
}

bool PortLock::LockDevice(int deviceFd) {
    return ::flock(deviceFd, LOCK_EX | LOCK_NB) == 0;
}

void PortLock::Release() {
    if (lockFileFd_ >= 0) {
        ::unlink(lockFilePath_.c_str());
        ::close(lockFileFd_);
        lockFileFd_ = -1;
        lockFilePath_.clear();
    }
}

} // namespace zarvo::ports
