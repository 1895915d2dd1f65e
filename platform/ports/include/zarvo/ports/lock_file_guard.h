// lock_file_guard.h - a lock file that goes with its process when SIGINT, SIGTERM or SIGHUP
// ends it, as it goes when the program lets go of the port.
//
// While a guard lives, the first of those signals removes its file (unlink only, the one
// thing a signal handler may safely do here) and then ends the process by that signal as
// before: the exit status a shell sees is unchanged. A signal the program has a handler of
// its own for, or ignores, is left to it. A process forked meanwhile does not remove its
// parent's files. PortLock keeps a guard on the lock file it takes; the serial control keeps
// one on the lock file QSerialPort takes for itself.
//
//   LockFileGuard(path)   guards path (an empty path guards nothing); at most 16 at a time,
//                         more are not guarded
//   ~LockFileGuard()      stops guarding it (it does not remove the file)
#pragma once

#include <string>

namespace zarvo::ports {

class LockFileGuard {
public:
    explicit LockFileGuard(const std::string& path);
    ~LockFileGuard();
    LockFileGuard(const LockFileGuard&) = delete;
    LockFileGuard& operator=(const LockFileGuard&) = delete;

private:
    int slot_ = -1;
};

} // namespace zarvo::ports
