// serial_tap.h - the serial tap: a pseudo-terminal for the program, the real device behind
// it, and every byte passed on at once, both ways, and written down.
//
// The device is opened as the kit's tools open a port (its lock file and flock: no other
// tool takes it meanwhile) and set raw at --line. The pseudo-terminal runs in packet mode
// with EXTPROC set, so the kernel tells the tap each time the program changes its settings
// (TIOCPKT_IOCTL), without the tap asking; EXTPROC is set again when a program's change
// clears it. The program's baud, stop bits and RTS/CTS then go onto the device, once the
// bytes the tap passed on before the change have left it: its queue is empty and their time
// on the wire has passed (the queue does not count a UART's own buffer, and a
// pseudo-terminal as the device counts nothing). The kernel reports a change before the
// bytes that wait to be read, so those go after it: a program that writes and then changes
// its settings lets its bytes go first, as the serial testers wait 1.5 s after "<br...>"
// (tcdrain does not wait on a pseudo-terminal). A Linux pseudo-terminal keeps
// 8 data bits without parity whatever a program asks, so those stay as --line has them.
// XON/XOFF flow control works on the program's own end: the printer's X-On and X-Off pass
// through as bytes (they are its answers too), and the pseudo-terminal obeys them.
// When the device goes (an adapter pulled out), the program's end goes with it.
//
//   Open()           the device, the pseudo-terminal and the link; returns what went wrong
//   DeviceName()     what the program opens: the link, or the pseudo-terminal
//   AddPollFds(fds), OnPolled(fds), PollTimeoutMs()
//                    the tap inside the caller's poll(): its kPollFds descriptors, what to do
//                    with their result, and how long the poll may wait (-1: no limit)
//   DeviceGone()     the device has hung up; the tap passes nothing more
#pragma once

#include "tap_options.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/vp/device_link.h"
#include "zarvo/vp/pseudo_terminal.h"
#include "zarvo/vp/transcript_writer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <vector>

namespace zarvo::vp {

class SerialTap {
public:
    enum { kProgramFd, kDeviceFd, kPollFds };

    SerialTap(const TapOptions& options, TranscriptWriter& transcript)
        : options_(options), transcript_(transcript), link_(options.linkPath) {}
    ~SerialTap();
    SerialTap(const SerialTap&) = delete;
    SerialTap& operator=(const SerialTap&) = delete;

    [[nodiscard]] std::string Open();
    const std::string& DeviceName() const { return options_.DeviceName(pty_.Path()); }

    void AddPollFds(std::vector<pollfd>& fds) const;
    void OnPolled(const pollfd* fds);
    int PollTimeoutMs() const;
    bool DeviceGone() const { return deviceFd_ < 0; }

private:
    using Clock = std::chrono::steady_clock;

    [[nodiscard]] std::string OpenDevice();
    void FromProgram();
    void FromDevice();
    // What fd takes of queue; the count taken.
    static std::size_t Pass(int fd, std::vector<std::uint8_t>& queue);
    // How long n bytes take on the wire at the device's speed, with a start, stop and parity
    // bit each and a little more.
    std::chrono::microseconds WireTime(std::size_t n) const;
    void OnProgramSettings();
    void ApplyWaitingSettings();
    void LoseDevice(const std::string& why);

    const TapOptions& options_;
    TranscriptWriter& transcript_;
    ports::PortLock lock_;
    int deviceFd_ = -1;
    PseudoTerminal pty_;
    DeviceLink link_;
    std::vector<std::uint8_t> toDevice_;     // read from the program, not yet taken by the device
    std::vector<std::uint8_t> toProgram_;    // read from the device, not yet taken by the program
    std::optional<termios> waitingSettings_; // the program's, until the device has sent
    Clock::time_point settingsCheck_;        // when to look at the device's queue again
    Clock::time_point deviceIdle_;           // when what the device took is on the wire
    std::optional<LineSettings> deviceSettings_; // in force on the device
    std::string deviceFlow_;
};

} // namespace zarvo::vp
