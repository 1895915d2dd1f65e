#include "zarvo/vp/pseudo_terminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace zarvo::vp {

std::string PseudoTerminal::Open() {
    Close();
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
        const std::string why =
            std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        Close();
        return why;
    }
    char name[128];
    if (::ptsname_r(masterFd_, name, sizeof name) != 0) {
        const std::string why =
            std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        Close();
        return why;
    }
    slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slaveFd_ < 0) {
        const std::string why = std::string("cannot open ") + name + ": " + std::strerror(errno);
        Close();
        return why;
    }
    path_ = name;
    // A new pty echoes and edits lines: what the face sends would come back to it as input.
    termios line{};
    ::tcgetattr(slaveFd_, &line);
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    ::tcsetattr(slaveFd_, TCSANOW, &line);
    return {};
}

void PseudoTerminal::Close() {
    // The master first: the program's open descriptors are hung up, and the node goes.
    for (int* fd : {&masterFd_, &slaveFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    path_.clear();
}

} // namespace zarvo::vp
