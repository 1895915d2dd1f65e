#include "serial_face.h"

#include "zarvo/ports/termios_settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr std::size_t kReadBlock = 4096;

} // namespace

SerialFace::~SerialFace() {
    Close();
}

void SerialFace::Close() {
    // The master first: the host's open descriptors are hung up, and the node goes.
    for (int* fd : {&masterFd_, &slaveFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    devicePath_.clear();
    pending_.clear();
}

bool SerialFace::Open(std::string& error) {
    if (IsOpen()) {
        Close();
    }
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
    char name[128];
    if (::ptsname_r(masterFd_, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    devicePath_ = name;
    slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slaveFd_ < 0) {
        error = "cannot open " + devicePath_ + ": " + std::strerror(errno);
        return false;
    }
    // A new pty echoes and edits lines: the printer's answers would come back to it as input.
    termios line{};
    ::tcgetattr(slaveFd_, &line);
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    ::tcsetattr(slaveFd_, TCSANOW, &line);
    return true;
}

std::optional<LineSettings> SerialFace::HostLineSettings() const {
    termios line{};
    if (::tcgetattr(slaveFd_, &line) != 0) {
        return std::nullopt;
    }
    return ports::LineSettingsOf(line);
}

void SerialFace::Send(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) {
        pending_.push_back({Clock::now() + replyDelay_, {bytes.begin(), bytes.end()}});
    }
}

bool SerialFace::ReadFromHost() {
    if (masterFd_ < 0) {
        return false;
    }
    std::uint8_t block[kReadBlock];
    const ssize_t got = ::read(masterFd_, block, sizeof block);
    if (got <= 0) {
        return false;
    }
    const std::span<const std::uint8_t> received(block, static_cast<std::size_t>(got));
    const std::vector<std::uint8_t> answer = model_.ReceiveAt(received, HostLineSettings());
    if (onReceive) {
        onReceive(received);
    }
    Send(answer);
    return true;
}

bool SerialFace::OutputDue() const {
    return !pending_.empty() && pending_.front().due <= Clock::now();
}

void SerialFace::WriteDue() {
    while (masterFd_ >= 0 && OutputDue()) {
        Pending& front = pending_.front();
        const ssize_t put =
            ::write(masterFd_, front.bytes.data() + front.sent, front.bytes.size() - front.sent);
        if (put < 0) {
            return; // the host's input queue is full: wait for POLLOUT
        }
        front.sent += static_cast<std::size_t>(put);
        if (front.sent == front.bytes.size()) {
            pending_.pop_front();
        }
    }
}

int SerialFace::PollTimeoutMs() const {
    if (pending_.empty() || OutputDue()) {
        return -1; // nothing to send, or POLLOUT says when it can go
    }
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(pending_.front().due - Clock::now());
    return wait.count() > 0 ? static_cast<int>(wait.count()) : 0;
}

pollfd SerialFace::PollFd() const {
    pollfd fd{masterFd_, holding_ ? short(0) : short(POLLIN), 0};
    if (OutputDue()) {
        fd.events |= POLLOUT;
    }
    return fd;
}

void SerialFace::OnPolled(short revents) {
    if (revents & POLLIN) {
        ReadFromHost();
    }
    WriteDue();
}

void SerialFace::Serve(int stopFd) {
    while (true) {
        pollfd fds[2] = {PollFd(), {stopFd, POLLIN, 0}};
        if (::poll(fds, stopFd >= 0 ? 2 : 1, PollTimeoutMs()) < 0 && errno != EINTR) {
            return;
        }
        OnPolled(fds[0].revents);
        if (fds[1].revents != 0) {
            return;
        }
    }
}

void SerialFace::Drain() {
    while (ReadFromHost()) {
    }
    WriteDue();
}

} // namespace zarvo::vp
