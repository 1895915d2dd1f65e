#include "serial_tap.h"

#include "zarvo/ports/port_failure.h"
#include "zarvo/ports/termios_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr std::size_t kBlock = 4096;
// Past this much waiting for one side, the tap stops reading the other, so that the side
// that writes waits as it would at a real port.
constexpr std::size_t kMostQueued = 64 * 1024;
// The most a UART holds beyond the kernel's queue (a 16550A's FIFO is 16 bytes, others 64),
// and the time a byte may take beyond its bits to reach the wire.
constexpr std::size_t kUartBuffer = 64;
constexpr std::chrono::milliseconds kWireMargin{5};

std::string FlowOf(const termios& program) {
    const bool hardware = program.c_cflag & CRTSCTS;
    const bool software = program.c_iflag & (IXON | IXOFF);
    return hardware && software ? "rts/cts+xon/xoff"
           : hardware           ? "rts/cts"
           : software           ? "xon/xoff"
                                : "none";
}

// The port layer's line for a failure of the device ("cannot open D: reason; the fix"), without
// a port name in front: the device is named by its path.
std::string DeviceFailure(const std::string& device, const char* action, std::error_code reason) {
    if (reason == std::errc::no_such_file_or_directory) {
        // The port layer's fix for it points to the tools' --list-ports, which this has not.
        return std::string("cannot ") + action + " " + device + ": " + reason.message();
    }
    return ports::DescribePortFailure("", device, action, reason).substr(2);
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

} // namespace

SerialTap::~SerialTap() {
    link_.Remove();
    if (deviceFd_ >= 0) {
        ::close(deviceFd_);
    }
}

std::string SerialTap::OpenDevice() {
    const char* action = "open";
    std::error_code reason;
    deviceFd_ = ports::OpenExclusive(options_.device, O_RDWR, lock_, action, reason);
    if (deviceFd_ < 0) {
        return DeviceFailure(options_.device, action, reason);
    }
    termios line{};
    if (::tcgetattr(deviceFd_, &line) != 0) {
        return DeviceFailure(options_.device, "configure", LastError());
    }
    ports::MakeRaw(line);
    ports::ApplyLine(line, options_.line);
    line.c_cflag |= CLOCAL; // no modem: the line is up without carrier
    line.c_cflag &= ~CRTSCTS;
    if (::tcsetattr(deviceFd_, TCSANOW, &line) != 0) {
        return DeviceFailure(options_.device, "configure", LastError());
    }
    return {};
}

std::string SerialTap::Open() {
    if (std::string why = OpenDevice(); !why.empty()) {
        return why;
    }
    if (std::string why = pty_.Open(); !why.empty()) {
        return why;
    }
    // The program's end starts at the device's speed; packet mode and EXTPROC make the kernel
    // report each change of its settings.
    termios program{};
    ::tcgetattr(pty_.SlaveFd(), &program);
    ports::ApplyLine(program, options_.line);
    program.c_lflag |= EXTPROC;
    int on = 1;
    if (::tcsetattr(pty_.SlaveFd(), TCSANOW, &program) != 0 ||
        ::ioctl(pty_.MasterFd(), TIOCPKT, &on) != 0) {
        return std::string("cannot watch the pseudo-terminal's settings: ") + std::strerror(errno);
    }
    if (std::string why = link_.Point(pty_.Path()); !why.empty()) {
        return why;
    }
    OnProgramSettings(); // the first line of the transcript: the settings in force
    return {};
}

void SerialTap::AddPollFds(std::vector<pollfd>& fds) const {
    // The program's bytes wait while a change of settings does: they belong after it.
    short program = toDevice_.size() < kMostQueued && !waitingSettings_ ? POLLIN : 0;
    short device = toProgram_.size() < kMostQueued ? POLLIN : 0;
    if (!toProgram_.empty()) {
        program |= POLLOUT;
    }
    if (!toDevice_.empty()) {
        device |= POLLOUT;
    }
    fds.push_back({pty_.MasterFd(), program, 0});
    fds.push_back({deviceFd_, device, 0});
}

int SerialTap::PollTimeoutMs() const {
    if (!waitingSettings_ || !toDevice_.empty()) {
        return -1; // POLLOUT tells when the device takes what waits
    }
    const auto due = std::max(settingsCheck_, deviceIdle_);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    return std::max<int>(0, static_cast<int>(wait.count()));
}

void SerialTap::OnPolled(const pollfd* fds) {
    if (deviceFd_ < 0) {
        return;
    }
    if (fds[kDeviceFd].revents & (POLLIN | POLLHUP | POLLERR)) {
        FromDevice();
    }
    if (deviceFd_ >= 0 && fds[kProgramFd].revents & POLLIN) {
        FromProgram();
    }
    if (deviceFd_ >= 0) {
        if (const std::size_t sent = Pass(deviceFd_, toDevice_); sent > 0) {
            deviceIdle_ = Clock::now() + WireTime(std::min<std::size_t>(sent, kUartBuffer));
        }
        Pass(pty_.MasterFd(), toProgram_);
        ApplyWaitingSettings();
    }
}

void SerialTap::FromProgram() {
    // Packet mode: each read is a status byte, or a 0 and the program's bytes. The kernel
    // hands a change of settings out before the bytes waiting to be read, so they go to the
    // device after the change (as a program that sets its port and writes at once means).
    std::uint8_t packet[kBlock + 1];
    ssize_t got;
    while (!waitingSettings_ && (got = ::read(pty_.MasterFd(), packet, sizeof packet)) > 0) {
        if (packet[0] == TIOCPKT_DATA) {
            const std::span<const std::uint8_t> bytes(packet + 1,
                                                      static_cast<std::size_t>(got - 1));
            transcript_.Bytes(TranscriptEntry::Kind::ToPrinter, bytes);
            toDevice_.insert(toDevice_.end(), bytes.begin(), bytes.end());
            continue;
        }
        if (packet[0] & TIOCPKT_FLUSHWRITE) {
            // The program threw away what it wrote and the device has not yet sent.
            ::tcflush(deviceFd_, TCOFLUSH);
            toDevice_.clear();
        }
        if (packet[0] & TIOCPKT_FLUSHREAD) {
            ::tcflush(deviceFd_, TCIFLUSH);
            toProgram_.clear();
        }
        if (packet[0] & TIOCPKT_IOCTL) {
            OnProgramSettings();
        }
    }
}

void SerialTap::FromDevice() {
    std::uint8_t block[kBlock];
    const ssize_t got = ::read(deviceFd_, block, sizeof block);
    if (got > 0) {
        const std::span<const std::uint8_t> bytes(block, static_cast<std::size_t>(got));
        transcript_.Bytes(TranscriptEntry::Kind::FromPrinter, bytes);
        toProgram_.insert(toProgram_.end(), bytes.begin(), bytes.end());
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        LoseDevice(got == 0 ? "it hung up" : std::strerror(errno));
    }
}

std::size_t SerialTap::Pass(int fd, std::vector<std::uint8_t>& queue) {
    if (queue.empty()) {
        return 0;
    }
    const ssize_t put = ::write(fd, queue.data(), queue.size());
    if (put <= 0) {
        return 0;
    }
    queue.erase(queue.begin(), queue.begin() + put);
    return static_cast<std::size_t>(put);
}

std::chrono::microseconds SerialTap::WireTime(std::size_t n) const {
    const int baud = deviceSettings_ ? deviceSettings_->baud : options_.line.baud;
    return std::chrono::microseconds(12'000'000LL * static_cast<long long>(n) / baud) + kWireMargin;
}

void SerialTap::OnProgramSettings() {
    termios program{};
    if (::tcgetattr(pty_.SlaveFd(), &program) != 0) {
        return;
    }
    if (!(program.c_lflag & EXTPROC)) {
        // The program's change cleared it: without it the next change would go unreported.
        program.c_lflag |= EXTPROC;
        ::tcsetattr(pty_.SlaveFd(), TCSANOW, &program);
    }
    waitingSettings_ = program;
    settingsCheck_ = Clock::now();
}

// The program's new settings go onto the device once it has sent what came before them: a
// "<br...>" command is sent at the old speed, as the program meant it to be.
void SerialTap::ApplyWaitingSettings() {
    if (!waitingSettings_ || !toDevice_.empty()) {
        return;
    }
    settingsCheck_ = std::max(settingsCheck_, deviceIdle_);
    if (Clock::now() < settingsCheck_) {
        return;
    }
    int unsent = 0;
    if (::ioctl(deviceFd_, TIOCOUTQ, &unsent) == 0 && unsent > 0) {
        settingsCheck_ = Clock::now() + WireTime(static_cast<std::size_t>(unsent));
        return; // looked at again when these should be out
    }
    const termios program = *waitingSettings_;
    waitingSettings_.reset();
    termios line{};
    if (::tcgetattr(deviceFd_, &line) != 0) {
        return;
    }
    const auto asked = ports::LineSettingsOf(program);
    LineSettings settings = options_.line;
    if (asked) {
        settings.baud = asked->baud;
        settings.stopBits = asked->stopBits;
    } else {
        std::fprintf(stderr,
                     "zarvo-virtual-printer tap: the program set a speed the tap "
                     "does not carry; the device stays at %d baud\n",
                     deviceSettings_ ? deviceSettings_->baud : options_.line.baud);
        if (deviceSettings_) {
            settings.baud = deviceSettings_->baud;
        }
    }
    ports::ApplyLine(line, settings);
    line.c_cflag = (line.c_cflag & ~CRTSCTS) | (program.c_cflag & CRTSCTS);
    const std::string flow = FlowOf(program);
    if (::tcsetattr(deviceFd_, TCSANOW, &line) != 0) {
        std::fprintf(stderr, "zarvo-virtual-printer tap: %s refuses %s: %s\n",
                     options_.device.c_str(), settings.Text().c_str(), std::strerror(errno));
        return;
    }
    if (deviceSettings_ != settings || deviceFlow_ != flow) {
        deviceSettings_ = settings;
        deviceFlow_ = flow;
        TranscriptEntry entry;
        entry.kind = TranscriptEntry::Kind::Line;
        entry.line = settings;
        entry.flow = flow;
        transcript_.Event(entry);
    }
}

void SerialTap::LoseDevice(const std::string& why) {
    std::fprintf(stderr, "zarvo-virtual-printer tap: the device %s went away (%s)\n",
                 options_.device.c_str(), why.c_str());
    ::close(deviceFd_);
    deviceFd_ = -1;
    lock_.Release();
    // As the adapter goes, so does the program's port.
    link_.Remove();
    pty_.Close();
    toDevice_.clear();
    toProgram_.clear();
}

} // namespace zarvo::vp
