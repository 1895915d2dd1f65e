/*
 * Control lines reach the program through a named pipe that Open makes, TakeLines reads without
 * waiting and the destructor removes.
 */
#include "zarvo/vp/control_fifo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::vp {

ControlFifo::~ControlFifo() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

std::string ControlFifo::Open(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISFIFO(existing.st_mode)) {
        ::unlink(path.c_str()); // left behind by an earlier run
    }
    // O_RDWR keeps a write end open here, so reads do not meet end of file when a writer closes;
    // O_NONBLOCK makes them fail on an empty pipe instead of waiting.
    if (::mkfifo(path.c_str(), 0600) != 0 ||
        (fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
        return "cannot make the control FIFO " + path + ": " + std::strerror(errno);
    }
    path_ = path;
    return {};
}

// A piece without its newline stays in pending_ for the next call: "paper o", then "ut\n", gives
// "paper out". Empty lines are dropped.
std::vector<std::string> ControlFifo::TakeLines() {
    char chunk[512];
    ssize_t got;
    while ((got = ::read(fd_, chunk, sizeof chunk)) > 0) {
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
    std::vector<std::string> lines;
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        if (end > 0) {
            lines.push_back(pending_.substr(0, end));
        }
        pending_.erase(0, end + 1);
    }
    return lines;
}

} // namespace zarvo::vp
