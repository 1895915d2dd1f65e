// serial_face.h - the virtual printer on a pseudo-terminal.
//
// The face opens a pseudo-terminal whose slave side (DevicePath(), e.g. /dev/pts/3) plays the
// printer's serial port: a tool opens that path as it would /dev/ttyS0. Every block of bytes
// the host writes goes to the PrinterModel; the model's answer goes back to the host, after
// the reply delay when one is set.
// The printer hears the host only while the host's line settings (the slave's termios) match
// the model's lineSettings in baud, parity and data bits: at any other setting it answers
// nothing. A "<br...>" command it hears becomes its lineSettings once the command's answer
// (none) is out. A Linux pseudo-terminal always runs 8 data bits without parity, whatever the
// host asks for, so on a pty the printer is heard only at "N,8" settings of the right speed.
//
//   Open(error)        create the pseudo-terminal (raw mode, so nothing is echoed or
//                      translated before the host configures the line); after Close, a new
//                      one (a plug)
//   Close()            the printer's end goes away, as a pulled adapter goes: a host that
//                      has the port open sees a hang-up (reads end, writes fail with EIO),
//                      the device node goes, and answers not yet sent are dropped
//   IsOpen()           whether a pseudo-terminal is up
//   DevicePath()       the path a tool opens (empty while closed)
//   SlaveFd()          an open descriptor on the slave side, held for the face's whole life:
//                      the line stays up between the host's opens, bytes sent before a host
//                      opens wait in the port's input queue, and tcgetattr(SlaveFd()) shows
//                      the line settings the host chose
//   Send(bytes)        queue unsolicited bytes for the host (after the reply delay); sent
//                      before Open, they wait for it
//   Replay(script)     from now on the answers are the record's (replay_script.h), not the
//                      model's; the model still takes in every byte. The answers the record
//                      has before any request go out at once (after their delays).
//   SetHolding(on)     while on, the printer takes no bytes: the host's writes fill the port
//                      and then wait, as they do at a printer that holds its line
//   Serve(stopFd)      serve the host until stopFd becomes readable; poll-based, never busy
//   PollFd(), OnPolled(revents), PollTimeoutMs()
//                      the same service inside a caller's poll(): what to poll, what to do
//                      with its result, and how long the poll may wait (-1: no limit)
//   Drain()            take what the host has written and not yet been served, without waiting
//   onReceive          called with each block received, after the model has seen it
//
// Single-threaded: call everything from the thread that runs Serve (or while it does not run).
#pragma once

#include "zarvo/vp/printer_model.h"
#include "zarvo/vp/pseudo_terminal.h"
#include "zarvo/vp/replay_script.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <vector>

namespace zarvo::vp {

class SerialFace {
public:
    explicit SerialFace(PrinterModel& model) : model_(model) {}
    ~SerialFace();
    SerialFace(const SerialFace&) = delete;
    SerialFace& operator=(const SerialFace&) = delete;

    // Why no pseudo-terminal can be had, or "" once it is open.
    [[nodiscard]] std::string Open() { return pty_.Open(); }

    const std::string& DevicePath() const { return pty_.Path(); }
    int SlaveFd() const { return pty_.SlaveFd(); }

    // The line settings the host has put on the port, from the slave's termios; nullopt for
    // a speed or size the model does not know. Current kernels keep a pseudo-terminal at 8
    // data bits without parity whatever the host sets: only the speed (and stop bits) tell.
    std::optional<LineSettings> HostLineSettings() const;

    // Answers (and Send) go out this long after the bytes that asked for them.
    void SetReplyDelay(std::chrono::milliseconds delay) { replyDelay_ = delay; }

    void Close();
    bool IsOpen() const { return pty_.IsOpen(); }

    void Send(std::span<const std::uint8_t> bytes);
    void Replay(ReplayScript& script);
    void SetHolding(bool on) { holding_ = on; }

    void Serve(int stopFd);
    pollfd PollFd() const;
    void OnPolled(short revents);
    int PollTimeoutMs() const;
    void Drain();

    std::function<void(std::span<const std::uint8_t>)> onReceive;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
    };

    // Reads one block from the host; false when nothing was there.
    bool ReadFromHost();
    void WriteDue();
    bool OutputDue() const;
    void SendAfter(std::span<const std::uint8_t> bytes, std::chrono::microseconds delay);
    void SendSteps(const std::vector<ReplayStep>& steps);

    PrinterModel& model_;
    PseudoTerminal pty_;
    std::chrono::milliseconds replyDelay_{0};
    std::deque<Pending> pending_;
    bool holding_ = false;
    ReplayScript* replay_ = nullptr;
};

} // namespace zarvo::vp
