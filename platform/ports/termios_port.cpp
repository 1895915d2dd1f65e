// The Linux port: device files, termios and poll().
#include "platform/ports/device_map.h"
#include "platform/ports/port.h"
#include "platform/ports/port_lock.h"
#include "platform/ports/termios_settings.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

using Clock = std::chrono::steady_clock;

// A short wait for a device that says it is ready and then has nothing: a driver without
// poll support reports ready at all times.
constexpr std::chrono::milliseconds kNotReadyRetry{10};

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

class TermiosPort final : public Port {
public:
    ~TermiosPort() override { Close(); }

    bool Open(std::string_view portName, PortAccess access) override {
        const std::string device = DevicePathForPort(portName);
        return !device.empty() && OpenDevice(device, access);
    }

    bool OpenDevice(const std::string& devicePath, PortAccess access) override {
        Close();
        if (!lock_.TakeLockFile(devicePath)) {
            return false;
        }
        const int mode = access == PortAccess::ReadOnly    ? O_RDONLY
                         : access == PortAccess::WriteOnly ? O_WRONLY
                                                           : O_RDWR;
        // O_NONBLOCK: open does not wait for a modem's carrier, and every wait is our poll().
        fd_ = ::open(devicePath.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 || !PortLock::LockDevice(fd_)) {
            Close();
            return false;
        }
        return true;
    }

    bool IsOpen() const override { return fd_ >= 0; }

    void Configure(const std::optional<SerialLine>& settings,
                   const PortTimeouts& timeouts) override {
        timeouts_ = timeouts;
        termios line{};
        if (fd_ < 0 || ::tcgetattr(fd_, &line) != 0) {
            return; // no terminal: it keeps what it has
        }
        MakeRaw(line);
        if (settings) {
            ApplyLine(line, *settings);
        }
        // TCSANOW: what the port has received stays in its queue.
        ::tcsetattr(fd_, TCSANOW, &line);
    }

    std::size_t Read(std::uint8_t* into, std::size_t capacity) override {
        if (fd_ < 0 || capacity == 0) {
            return 0;
        }
        const Clock::time_point start = Clock::now();
        const Clock::time_point totalDeadline =
            start + timeouts_.readPerByte * static_cast<long>(capacity) + timeouts_.readConstant;
        Clock::time_point deadline = totalDeadline;
        std::size_t stored = 0;
        while (stored < capacity) {
            const int wait = MillisecondsUntil(deadline);
            if (wait == 0) {
                break;
            }
            pollfd ready{fd_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, wait);
            if (polled < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (polled == 0) {
                continue; // the deadline is checked at the top
            }
            const ssize_t got = ::read(fd_, into + stored, capacity - stored);
            if (got > 0) {
                stored += static_cast<std::size_t>(got);
                deadline = std::min(totalDeadline, Clock::now() + timeouts_.readInterval);
            } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                    break;
                }
                ::poll(nullptr, 0,
                       std::min(MillisecondsUntil(deadline),
                                static_cast<int>(kNotReadyRetry.count())));
            } else {
                break; // end of file, hang-up or a failed device: nothing more will come
            }
        }
        return stored;
    }

    std::size_t Write(const std::uint8_t* bytes, std::size_t n) override {
        if (fd_ < 0 || n == 0) {
            return 0;
        }
        const Clock::time_point deadline =
            Clock::now() + timeouts_.writePerByte * static_cast<long>(n) + timeouts_.writeConstant;
        std::size_t taken = 0;
        bool saidReady = false; // the last poll said the device takes bytes
        while (taken < n) {
            const ssize_t put = ::write(fd_, bytes + taken, n - taken);
            if (put > 0) {
                taken += static_cast<std::size_t>(put);
                saidReady = false;
                continue;
            }
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0 && errno != EAGAIN) {
                break;
            }
            const int wait = MillisecondsUntil(deadline);
            if (wait == 0) {
                break;
            }
            if (saidReady) {
                // Ready, yet it took nothing: a driver without poll support (a parallel
                // printer port while the printer is busy) says ready at all times.
                ::poll(nullptr, 0, std::min(wait, static_cast<int>(kNotReadyRetry.count())));
                saidReady = false;
                continue;
            }
            pollfd ready{fd_, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, wait);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0) {
                break; // the device took nothing more in time: the rest is dropped
            }
            if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                break;
            }
            saidReady = true;
        }
        return taken;
    }

    void Close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        lock_.Release();
    }

private:
    int fd_ = -1;
    PortLock lock_;
    PortTimeouts timeouts_;
};

} // namespace

std::unique_ptr<Port> CreateSystemPort() {
    return std::make_unique<TermiosPort>();
}

} // namespace zarvo::ports
