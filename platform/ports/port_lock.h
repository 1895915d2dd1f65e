// port_lock.h - exclusive use of a port device, against every kind of serial tool on Linux.
//
// Linux serial programs lock a port in one of two ways, and neither sees the other:
//   - flock(2) on the open device (LOCK_EX | LOCK_NB);
//   - a lock file in the system's lock directory, as QSerialPort and the UUCP family do.
// TIOCEXCL would not stop root, so the kit takes and honours both. A port counts as held when
// either lock is held by someone else; a lock file whose process is gone is stale and does
// not block (it is removed and taken).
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
//              port, and removes the file when it lets go
// A lock file is honoured (the port is held) when someone holds an flock on it, or when its
// first line names a live process whose executable has the recorded name (or no name is
// recorded, as in a UUCP lock "      1234\n"). A file that names no process is honoured for
// a few seconds after it was written, since its writer may still be filling it in. A live
// process running another program (the id was reused) leaves the lock stale, as in QLockFile.
// Without a writable lock directory only the flock is taken.
#pragma once

#include <string>

namespace zarvo::ports {

class PortLock {
public:
    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock file of devicePath; false when another live holder has it.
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
};

} // namespace zarvo::ports
