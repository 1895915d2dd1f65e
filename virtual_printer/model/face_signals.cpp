#include "zarvo/vp/face_signals.h"

#include "zarvo/vp/program_start.h"

#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::vp {

FaceSignals::FaceSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&handled, signal);
    }
    ::sigprocmask(SIG_BLOCK, &handled, &oldMask_);
    fd_ = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
}

FaceSignals::~FaceSignals() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool FaceSignals::Take() {
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == sizeof info) {
        const auto signal = static_cast<int>(info.ssi_signo);
        if (child_ < 0) {
            if (signal != SIGCHLD) {
                return false;
            }
        } else if (signal == SIGTERM || signal == SIGHUP) {
            ::kill(child_, SIGTERM);
        } else if (signal == SIGCHLD) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                exitStatus_ = ShellExitStatus(status);
                child_ = -1;
                return false;
            }
        }
    }
    return true;
}

} // namespace zarvo::vp
