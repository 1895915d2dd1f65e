// port_lock.h - exclusive use of a port device, against every kind of serial tool on Linux.
//
// Linux serial programs lock a port in one of two ways, and neither sees the other:
//   - flock(2) on the open device (LOCK_EX | LOCK_NB);
//   - a lock file in the system's lock directory, as QSerialPort and the UUCP family do.
// TIOCEXCL would not stop root, so the kit takes and honours both. A port counts as held when
// either lock is held by someone else; a stale lock file (below) does not block (it is
// removed and taken).
//
// Lock file, the format QSerialPort (through QLockFile) writes and reads:
//   directory  the first writable of /var/lock, /etc/locks, /var/spool/locks,
//              /var/spool/uucp, /tmp, /var/tmp, /var/lock/lockdev, /run/lock
//              (on Debian /var/lock, a link to /run/lock, mode 1777)
//   name       "LCK.." + the device path without a leading "/dev/", every '/' turned into
//              '_':  /dev/ttyS0 -> LCK..ttyS0, /dev/pts/3 -> LCK..pts_3,
//              /dev/serial/by-id/x -> LCK..serial_by-id_x, /tmp/p -> LCK.._tmp_p
//              (the path as the user gave it: a symlink locks under its own name)
//   mode       0644, created with O_EXCL
//   content    five lines, each ended by '\n': the process id in decimal; the file name of
//              the holder's executable (as /proc/PID/exe names it); the host name; the
//              machine id (/etc/machine-id); the boot id (/proc/sys/kernel/random/boot_id)
//   holding    the holder keeps the file open with flock(LOCK_EX) on it while it holds the
//              port, and removes the file when it lets go, or when SIGINT, SIGTERM or SIGHUP
//              ends it (lock_file_guard.h)
// One rule judges a lock file found in place, for the kit's own opens and before QSerialPort
// takes its lock alike. It is honoured (the port is held) when someone holds an flock on it,
// or when its first line names a live process whose executable has the recorded name (or no
// name is recorded, as in a UUCP lock "      1234\n"), or when it is empty and younger than
// 5 s, since its writer may still be filling it in. It is stale, and removed, when its
// process is gone, its id does not fit a process id, its first line is no number, it has
// stayed empty for 5 s, or a live process of that id runs another program (the id was
// reused, as in QLockFile). Whatever else stands in the file's place (a named pipe, a
// symbolic link, a device: anyone may put one in the world-writable lock directory) locks
// nothing: it is never opened to be read, but removed like a stale file and said through the
// port reporter. A stale file that cannot be removed (another user's in the sticky
// /var/lock) does not block: the port reporter (port_report.h) says so, and the device's
// flock alone guards the port. Without a writable lock directory only the flock is taken.
#pragma once

#include "zarvo/ports/lock_file_guard.h"

#include <optional>
#include <string>
#include <system_error>

namespace zarvo::ports {

class PortLock {
public:
    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock file of devicePath; false when another live holder has it (reason
    // EBUSY) or the lock directory refuses the file (the system's reason).
    bool TakeLockFile(const std::string& devicePath, std::error_code& reason);
    bool TakeLockFile(const std::string& devicePath);

    // Takes the flock on an open device; false when another open of it holds one.
    static bool LockDevice(int deviceFd);

    // Removes the lock file this object took, if any.
    void Release();

    // The lock file for devicePath, empty when no lock directory is writable.
    static std::string LockFilePath(const std::string& devicePath);

private:
    int lockFileFd_ = -1;
    std::string lockFilePath_;
    std::optional<LockFileGuard> guard_; // removes the file when a signal ends the process
};

// Opens devicePath as the kit's tools open a port, exclusively: its lock file first (kept by
// lock), then the device with `flags` (O_RDONLY, O_WRONLY or O_RDWR) and O_NOCTTY |
// O_NONBLOCK | O_CLOEXEC, then the device's flock. Returns the descriptor; -1 with the step
// that failed in action ("lock" or "open") and the system's reason, the lock file let go.
int OpenExclusive(const std::string& devicePath, int flags, PortLock& lock, const char*& action,
                  std::error_code& reason);

// For a library that takes its own lock file (QSerialPort): constructed just before its open,
// it removes a stale lock file of devicePath by the rule above. Path() is the name that
// library is to open: devicePath, or, when a stale file stays behind and the device's flock
// is free, a name of this process for the same device (/proc/self/fd/N), whose lock file the
// stale one does not block. Keep the object until the library's open has returned.
class ForeignOpen {
public:
    explicit ForeignOpen(const std::string& devicePath);
    ~ForeignOpen();
    ForeignOpen(const ForeignOpen&) = delete;
    ForeignOpen& operator=(const ForeignOpen&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace zarvo::ports
