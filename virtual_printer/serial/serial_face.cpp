#include "zarvo/vp/serial_face.h"

#include "zarvo/ports/termios_settings.h"

#include <cerrno>
#include <poll.h>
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
    pty_.Close();
    pending_.clear();
}

std::optional<LineSettings> SerialFace::HostLineSettings() const {
    termios line{};
    if (::tcgetattr(pty_.SlaveFd(), &line) != 0) {
        return std::nullopt;
    }
    return ports::LineSettingsOf(line);
}

void SerialFace::Send(std::span<const std::uint8_t> bytes) {
    SendAfter(bytes, replyDelay_);
}

void SerialFace::SendAfter(std::span<const std::uint8_t> bytes, std::chrono::microseconds delay) {
    if (!bytes.empty()) {
        const auto due = std::chrono::time_point_cast<Clock::duration>(Clock::now() + delay);
        pending_.push_back({due, {bytes.begin(), bytes.end()}});
    }
}

void SerialFace::SendSteps(const std::vector<ReplayStep>& steps) {
    for (const ReplayStep& step : steps) {
        SendAfter(step.bytes, step.delay); // a status step has no bytes: a serial line has none
    }
}

void SerialFace::Replay(ReplayScript& script) {
    replay_ = &script;
    SendSteps(script.Start());
}

bool SerialFace::ReadFromHost() {
    if (pty_.MasterFd() < 0) {
        return false;
    }
    std::uint8_t block[kReadBlock];
    const ssize_t got = ::read(pty_.MasterFd(), block, sizeof block);
    if (got <= 0) {
        return false;
    }
    const std::span<const std::uint8_t> received(block, static_cast<std::size_t>(got));
    std::vector<std::uint8_t> answer;
    std::vector<ReplayStep> steps;
    if (replay_ != nullptr) {
        model_.Receive(received); // what it received, for the record and the summary
        steps = replay_->Receive(received);
    } else {
        answer = model_.ReceiveAt(received, HostLineSettings());
    }
    if (onReceive) {
        onReceive(received);
    }
    Send(answer);
    SendSteps(steps);
    return true;
}

bool SerialFace::OutputDue() const {
    // Looking at the front alone keeps answers in order, even if a later one has an earlier due
    // time.
    return !pending_.empty() && pending_.front().due <= Clock::now();
}

void SerialFace::WriteDue() {
    while (pty_.MasterFd() >= 0 && OutputDue()) {
        Pending& front = pending_.front();
        const ssize_t put = ::write(pty_.MasterFd(), front.bytes.data() + front.sent,
                                    front.bytes.size() - front.sent);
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
    pollfd fd{pty_.MasterFd(), holding_ ? short(0) : short(POLLIN), 0};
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
    // The master is non-blocking, so the read fails and ends the loop when nothing is left.
    while (ReadFromHost()) {
    }
    WriteDue();
}

} // namespace zarvo::vp
