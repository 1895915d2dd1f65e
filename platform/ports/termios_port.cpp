// The Linux port: device files, termios, and poll() on the device and a deadline timer.
#include "zarvo/ports/deadline_timer.h"
#include "zarvo/ports/device_map.h"
#include "zarvo/ports/port.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/ports/port_report.h"
#include "zarvo/ports/termios_settings.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

using Clock = std::chrono::steady_clock;

// A short wait for a device that says it is ready and then has nothing: a driver without
// poll support reports ready at all times.
constexpr std::chrono::milliseconds kNotReadyRetry{10};

// The generic category lets an errno value compare equal to its std::errc name, ENOENT to
// no_such_file_or_directory for one.
std::error_code SystemError(int code) {
    return {code, std::generic_category()};
}

// There is no default label, so a compiler that checks enum switches can point out a new access
// kind. ReadWrite leaves the switch and shares the last return.
const char* AccessName(PortAccess access) {
    switch (access) {
    case PortAccess::ReadOnly:
        return "read-only";
    case PortAccess::WriteOnly:
        return "write-only";
    case PortAccess::ReadWrite:
        break;
    }
    return "read-write";
}

std::string Outcome(const std::error_code& reason) {
    return reason ? reason.message() : "ok";
}

// For the traces only. The cast cuts fractions off, so 1.9 ms shows as 1; the steady clock keeps a
// change of the system time out of the figure.
long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The port is open exactly while fd_ is 0 or more, and device_ is set and cleared along with it.
// Calls that can fail first reset failure_ to their own action with an empty reason, so
// LastFailure() speaks of the latest such call. Reads and writes share failure_ and deadline_
// without a mutex, so one port serves one call at a time.
class TermiosPort final : public Port {
public:
    ~TermiosPort() override { Close(); }

    PortResult Open(std::string_view portName, PortAccess access) override {
        const std::string device = DevicePathForPort(portName);
        if (device.empty()) {
            // A name that maps to no device still closes the port that was open, as a failed
            // OpenDevice does.
            Close();
            Fail("open", {}, SystemError(ENOENT));
            TracePort("open " + std::string(portName) + ": no such port name");
            return failure_.reason;
        }
        return OpenDevice(device, access);
    }

    PortResult OpenDevice(const std::string& devicePath, PortAccess access) override {
        // The earlier device goes first: its lock is let go before the next one is taken, also
        // when both are the same device. Close leaves failure_ alone, so it is set afterwards.
        Close();
        failure_ = {"open", devicePath, {}};
        const bool opened = OpenLocked(devicePath, access);
        TracePort("open " + devicePath + " " + AccessName(access) + ": " +
                  (opened ? "ok" : failure_.action + ": " + failure_.reason.message()));
        return failure_.reason;
    }

    bool IsOpen() const override { return fd_ >= 0; }

    PortResult Configure(const std::optional<LineSettings>& settings,
                         const PortTimeouts& timeouts) override {
        failure_ = {"configure", device_, {}};
        // Kept even while the port is closed, and Close does not reset them, so timeouts given
        // before an open hold for the reads and writes after it.
        timeouts_ = timeouts;
        termios line{};
        if (fd_ < 0) {
            return {};
        }
        std::string what = "raw";
        if (settings) {
            // Text for the trace only: 9600 baud, 8 data bits and 1 stop bit give "9600 8", the
            // parity letter, then "1 raw".
            what = std::to_string(settings->baud) + " " + std::to_string(settings->dataBits) +
                   ParityLetter(settings->parity) + std::to_string(settings->stopBits) + " raw";
        }
        if (::tcgetattr(fd_, &line) != 0) {
            if (errno != ENOTTY) {
                // A terminal that fails (hung up: EIO) cannot be set up.
                failure_.reason = SystemError(errno);
                TracePort("configure " + device_ + " " + what + ": " + Outcome(failure_.reason));
                return failure_.reason;
            }
            // No terminal (a parallel port, a file): it keeps what it has, and that is fine.
            TracePort("configure " + device_ + ": no terminal, settings left as they are");
            return {};
        }
        // Both helpers edit the settings just read from the driver, so whatever neither touches
        // stays as it was. Without LineSettings only the raw mode is applied.
        MakeRaw(line);
        if (settings) {
            ApplyLine(line, *settings);
        }
        // TCSANOW: what the port has received stays in its queue.
        if (::tcsetattr(fd_, TCSANOW, &line) != 0) {
            failure_.reason = SystemError(errno);
        }
        TracePort("configure " + device_ + " " + what + ": " + Outcome(failure_.reason));
        return failure_.reason;
    }

    std::size_t Read(std::uint8_t* into, std::size_t capacity) override {
        failure_ = {"read", device_, {}};
        if (fd_ < 0 || capacity == 0) {
            return 0;
        }
        const Clock::time_point start = Clock::now();
        // Running out of time is no failure: the count is then short, or 0, and the reason stays
        // empty. A failure after some bytes still returns those bytes, with the reason set beside
        // them.
        const std::size_t stored = ReadTimed(into, capacity);
        TracePort("read " + device_ + ": " + std::to_string(stored) + " of at most " +
                  std::to_string(capacity) + " bytes in " + std::to_string(MsSince(start)) + " ms" +
                  (failure_.reason ? "; " + failure_.reason.message() : ""));
        return stored;
    }

    std::size_t Write(const std::uint8_t* bytes, std::size_t n) override {
        failure_ = {"write", device_, {}};
        if (fd_ < 0 || n == 0) {
            return 0;
        }
        const std::size_t taken = WriteBounded(bytes, n);
        // A short count without a reason means that the deadline passed: 6 of 10 bytes taken gives
        // ETIMEDOUT, and the caller still gets the 6.
        if (taken < n && !failure_.reason) {
            failure_.reason = SystemError(ETIMEDOUT);
        }
        TracePort("write " + device_ + ": " + std::to_string(taken) + " of " + std::to_string(n) +
                  " bytes" + (failure_.reason ? "; " + failure_.reason.message() : ""));
        return taken;
    }

    void DiscardInput() override {
        // Drops what was received and not yet read; output in the queue is untouched. On a device
        // that is no terminal the flush fails, which is passed over without a trace or a change to
        // failure_.
        if (fd_ >= 0 && ::tcflush(fd_, TCIFLUSH) == 0) {
            TracePort("discard input " + device_);
        }
    }

    // Asks the driver each time instead of remembering what Configure was given. A closed port or
    // a device without termios gives nullopt.
    std::optional<LineSettings> LineInForce() const override {
        termios line{};
        if (fd_ < 0 || ::tcgetattr(fd_, &line) != 0) {
            return std::nullopt;
        }
        return LineSettingsOf(line);
    }

    PortResult ReadStatusLines(StatusLines& into) override {
        failure_ = {"read the status lines of", device_, {}};
        int lines = 0;
        if (fd_ < 0) {
            failure_.reason = SystemError(EBADF);
        } else if (::ioctl(fd_, LPGETSTATUS, &lines) != 0) {
            failure_.reason = SystemError(errno);
        } else {
            // A status of 0x18 (selected and fault lines high) reads as paper in, selected, no
            // error; 0x30 as paper out, selected, error. When the call fails, the caller's struct
            // is left unchanged.
            into.paperOut = (lines & LP_POUTPA) != 0;
            into.selected = (lines & LP_PSELECD) != 0;
            into.error = (lines & LP_PERRORP) == 0; // the fault line is low when it is set
        }
        TracePort("status lines " + device_ + ": " +
                  (failure_.reason ? failure_.reason.message()
                                   : "paper " + std::string(into.paperOut ? "out" : "in") +
                                         (into.selected ? ", selected" : ", not selected") +
                                         (into.error ? ", error" : "")));
        return failure_.reason;
    }

    void Close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
            TracePort("close " + device_);
        }
        device_.clear();
        // Released after the descriptor is closed, so a program that finds the lock file gone does
        // not meet this port's open device. It runs also when no device was open.
        lock_.Release();
    }

    const PortFailure& LastFailure() const override { return failure_; }

private:
    void Fail(const char* action, const std::string& device, std::error_code reason) {
        failure_ = {action, device, reason};
    }

    bool OpenLocked(const std::string& devicePath, PortAccess access) {
        const int mode = access == PortAccess::ReadOnly    ? O_RDONLY
                         : access == PortAccess::WriteOnly ? O_WRONLY
                                                           : O_RDWR;
        const char* action = "open";
        std::error_code reason;
        // OpenExclusive reports through action and reason, so a failure can name a step other than
        // "open". device_ is set only on success and otherwise stays empty from the Close before.
        fd_ = OpenExclusive(devicePath, mode, lock_, action, reason);
        if (fd_ < 0) {
            Fail(action, devicePath, reason);
            return false;
        }
        device_ = devicePath;
        return true;
    }

    std::size_t ReadTimed(std::uint8_t* into, std::size_t capacity) {
        const Clock::time_point start = Clock::now();
        // Two limits apply. With 1 ms per byte, a constant of 50 ms and room for 100 bytes, the
        // whole read ends by 150 ms. The interval counts only once bytes have come: at 20 ms,
        // bytes at 40 ms move the deadline to 60 ms, and bytes at 145 ms leave it at 150 ms.
        const Clock::time_point totalDeadline =
            start + timeouts_.readPerByte * static_cast<long>(capacity) + timeouts_.readConstant;
        Clock::time_point deadline = totalDeadline;
        std::size_t stored = 0;
        while (stored < capacity) {
            const DeadlineWait wait = WaitForDeadlineOrEvents(fd_, POLLIN, deadline_, deadline);
            if (wait.end == DeadlineWait::End::Deadline) {
                break;
            }
            if (wait.end == DeadlineWait::End::Failed) {
                failure_.reason = SystemError(errno);
                break;
            }
            // Read before looking at the hang-up flags, so bytes that arrived before the line
            // dropped are still collected.
            const ssize_t got = ::read(fd_, into + stored, capacity - stored);
            if (got > 0) {
                stored += static_cast<std::size_t>(got);
                deadline = std::min(totalDeadline, Clock::now() + timeouts_.readInterval);
            } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                if ((wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                    failure_.reason = SystemError(EIO); // hung up
                    break;
                }
                // With no descriptor this waits on the timer alone. Going straight back to poll
                // would spin on a device that always reports ready.
                WaitForDeadlineOrEvents(-1, 0, deadline_,
                                        std::min(deadline, Clock::now() + kNotReadyRetry));
            } else {
                // End of file, hang-up or a failed device: nothing more will come.
                failure_.reason = SystemError(got < 0 ? errno : EIO);
                break;
            }
        }
        return stored;
    }

    std::size_t WriteBounded(const std::uint8_t* bytes, std::size_t n) {
        // One deadline for the whole buffer, not moved by progress: 200 bytes at 1 ms each plus a
        // constant of 500 ms give 700 ms.
        const Clock::time_point deadline =
            Clock::now() + timeouts_.writePerByte * static_cast<long>(n) + timeouts_.writeConstant;
        std::size_t taken = 0;
        bool saidReady = false; // the last poll said the device takes bytes
        while (taken < n) {
            // Writing comes before any wait, so even a deadline already reached allows one
            // attempt. The clock is checked only after the device took nothing.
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
                failure_.reason = SystemError(errno);
                break;
            }
            if (Clock::now() >= deadline) {
                break;
            }
            if (saidReady) {
                // Ready, yet it took nothing: a driver without poll support (a parallel
                // printer port while the printer is busy) says ready at all times.
                WaitForDeadlineOrEvents(-1, 0, deadline_,
                                        std::min(deadline, Clock::now() + kNotReadyRetry));
                saidReady = false;
                continue;
            }
            // Reached after a refused write with no ready report pending. A ready answer sets
            // saidReady; if the next write is refused too, the loop pauses on the timer instead of
            // polling again at once.
            const DeadlineWait wait = WaitForDeadlineOrEvents(fd_, POLLOUT, deadline_, deadline);
            if (wait.end == DeadlineWait::End::Failed) {
                failure_.reason = SystemError(errno);
                break;
            }
            if (wait.end == DeadlineWait::End::Deadline) {
                break; // the device took nothing more in time: the rest is dropped
            }
            if ((wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                failure_.reason = SystemError(EIO); // hung up
                break;
            }
            saidReady = true;
        }
        return taken;
    }

    // Negative means closed.
    int fd_ = -1;
    std::string device_;
    PortFailure failure_;
    PortLock lock_;
    PortTimeouts timeouts_;
    DeadlineTimer deadline_; // every wait ends on it
};

} // namespace

// The port comes back closed; the caller owns it, and destroying it closes the device.
std::unique_ptr<Port> CreateSystemPort() {
    return std::make_unique<TermiosPort>();
}

} // namespace zarvo::ports
