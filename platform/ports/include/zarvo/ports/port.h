// port.h - the port layer: one serial or parallel port, opened by its port name.
//
//   Open(portName, access)  map the name to its device (device_map.h), open it exclusively
//                           (port_lock.h) without making it the controlling terminal
//   Configure(line)         raw mode, and the line settings when given; time-outs
//   Read(into, capacity)    a timed read (below)
//   Write(bytes, n)         a bounded write (below)
//   DiscardInput()          throw away what a terminal has received and not yet read
//   LineInForce()           the line settings the terminal runs at, read back from it
//   ReadStatusLines(into)   a parallel port's status lines, read once (below)
//   Close()                 let go of the port; harmless when none is open
//   LastFailure()           why the last call failed: action, device and the system's reason
//
// The layer prints nothing and throws nothing: Open, OpenDevice, Configure and
// ReadStatusLines return a PortResult, true when the call did what it should, else false
// with the system's reason; Read and Write return what they moved. LastFailure() keeps the
// reason of every call with the action and device it concerns (port_failure.h makes a line
// of it for the user). Each call of Open, OpenDevice, Configure, ReadStatusLines, Read and
// Write clears it first, so after a call that did what it should the reason is empty. With
// the port reporter tracing (port_report.h) each of those calls is traced with its result.
// At most one device is open per Port.
//
// Open: the device must exist (nothing is created); it is opened with the access asked for,
// and fails when it is missing, refused, or held by another program (flock or lock file,
// whichever kind of tool holds it). Opening never discards what the port has received.
//
// Configure, on a terminal device (a serial port, a USB serial adapter, a pseudo-terminal):
// raw mode, so bytes pass unchanged both ways: no echo, no line editing, no CR/LF
// translation, no XON/XOFF in either direction, no signals, receiver on. With LineSettings
// also the speed, 8/7 data bits, parity and stop bits. Everything else (hardware handshake,
// modem lines, ...) stays as the port had it. A device that is no terminal (a parallel
// printer port, a file) keeps what it has; settings the device refuses are skipped, and
// LastFailure() tells it.
//
// Read(into, capacity) stores at most capacity bytes and returns their count, ending at the
// first of: capacity bytes stored; readInterval of silence after a byte (counted only once
// a byte has come); readPerByte * capacity + readConstant in all (1330 ms for 128 bytes with
// the default time-outs). A failed or hung-up device ends it early with what it has (0 when
// nothing came), and LastFailure() tells it ("read", EIO for a hang-up); a read that simply
// ends with nothing or less is no failure.
//
// Write(bytes, n) hands the bytes to the device for at most writePerByte * n + writeConstant
// (60 ms for one byte) and returns how many it took; the rest is dropped. LastFailure() is
// "write" with ETIMEDOUT when the device took too little in time, or the system's reason
// (EIO for a hang-up) when it failed.
//
// ReadStatusLines(into) asks the open device once for the status lines a printer drives on
// a parallel port (LPGETSTATUS of the lp and usblp drivers; usblp asks the printer for them)
// and fills into: paper out, selected (on-line), error. A device without them (a terminal,
// a file) fails with ENOTTY and into is left as it was; LastFailure() is
// "read the status lines of" with the reason. It sends nothing to the printer's data channel
// and takes nothing from it.
//
// Failures an open reports: a name that maps to no device ("open", ENOENT, no device); the
// lock file held by a live program or refused ("lock", EBUSY or the system's reason); the
// device missing, refused or failing ("open", the system's reason); its flock held by
// another open ("lock", EWOULDBLOCK). Configure reports a device that is a terminal but
// refuses the raw settings ("configure"); a device that is no terminal is no failure.
//
// Every wait blocks in poll(); nothing spins.
#pragma once

#include "zarvo/line/line_settings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zarvo::ports {

enum class PortAccess { ReadWrite, ReadOnly, WriteOnly };

struct PortTimeouts {
    std::chrono::milliseconds readInterval{50};
    std::chrono::milliseconds readPerByte{10};
    std::chrono::milliseconds readConstant{50};
    std::chrono::milliseconds writePerByte{10};
    std::chrono::milliseconds writeConstant{50};
};

// What Open, OpenDevice and Configure return: true on success; otherwise Reason() tells
// missing (ENOENT), held (EBUSY, EWOULDBLOCK), refused (EACCES) and the rest apart, the same
// reason LastFailure() then holds.
class PortResult {
public:
    PortResult() = default;
    PortResult(std::error_code reason) : reason_(reason) {}

    explicit operator bool() const { return !reason_; }
    const std::error_code& Reason() const { return reason_; }

private:
    std::error_code reason_;
};

// A parallel port's status lines as the printer drives them.
struct StatusLines {
    bool paperOut = false; // the paper-end line: out of paper
    bool selected = false; // the select line: on-line
    bool error = false;    // the fault line: off-line, out of paper or another error
};

struct PortFailure {
    // "open", "lock", "configure", "read", "write" or "read the status lines of"
    std::string action;
    std::string device; // empty when the port name maps to no device
    std::error_code reason;
};

class Port {
public:
    virtual ~Port() = default;

    // portName as the tools show it ("COM1:", "LPT2:"); the device comes from device_map.h.
    virtual PortResult Open(std::string_view portName, PortAccess access) = 0;
    // The same for a device path given directly.
    virtual PortResult OpenDevice(const std::string& devicePath, PortAccess access) = 0;
    virtual bool IsOpen() const = 0;
    // The reason is what tcsetattr reported; no terminal, or no open port, is no failure.
    virtual PortResult Configure(const std::optional<LineSettings>& line,
                                 const PortTimeouts& timeouts = {}) = 0;
    virtual std::size_t Read(std::uint8_t* into, std::size_t capacity) = 0;
    virtual std::size_t Write(const std::uint8_t* bytes, std::size_t n) = 0;
    // Nothing for a device that is no terminal, or no open port.
    virtual void DiscardInput() {}
    // What Configure's settings became on the device (a pseudo-terminal keeps 8 data bits
    // without parity whatever it is told); nothing when it is no terminal, or the speed or
    // size has no entry in the port layer's table.
    virtual std::optional<LineSettings> LineInForce() const { return std::nullopt; }
    virtual PortResult ReadStatusLines(StatusLines& into) = 0;
    virtual void Close() = 0;
    virtual const PortFailure& LastFailure() const = 0;
};

// The port of this system (termios on Linux).
std::unique_ptr<Port> CreateSystemPort();

} // namespace zarvo::ports
