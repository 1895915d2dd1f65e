// face_signals.h - the signals that end a face, read through a descriptor so that the face's
// one poll() (or main loop) sees them beside its devices.
//
// SIGINT, SIGTERM and SIGHUP (a closed terminal) end every face alike. Without a program
// the face ends at the first of them. With one, SIGTERM and SIGHUP are passed on to it as
// SIGTERM, SIGINT is not (Ctrl-C reaches the program anyway: one process group), and the face
// ends when the program does, with its exit status.
//
//   FaceSignals()    blocks SIGCHLD and the three, and opens the descriptor. Made before the
//                    face starts any thread, so that every thread has them blocked; the
//                    destructor gives the mask back.
//   Fd()             for poll(): POLLIN when a signal is there
//   OldMask()        the mask of before, for the program (StartProgram)
//   Watch(child)     the program the face runs
//   Take()           reads the signals there are and acts on them; false once the face
//                    should end, with ExitStatus(): the program's as a shell reports it
//                    (ShellExitStatus), 0 without a program
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace zarvo::vp {

class FaceSignals {
public:
    FaceSignals();
    ~FaceSignals();
    FaceSignals(const FaceSignals&) = delete;
    FaceSignals& operator=(const FaceSignals&) = delete;

    int Fd() const { return fd_; }
    const sigset_t& OldMask() const { return oldMask_; }
    void Watch(pid_t child) { child_ = child; }
    bool Take();
    int ExitStatus() const { return exitStatus_; }

private:
    int fd_ = -1;
    sigset_t oldMask_{};
    pid_t child_ = -1;
    int exitStatus_ = 0;
};

} // namespace zarvo::vp
