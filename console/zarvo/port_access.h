// port_access.h - a serial or parallel printer through the port layer.
//
// Open takes the device read-write and exclusively (port_lock.h); a serial port runs raw at
// the line settings given, a parallel port as it is. AskState sends "<S1>" after throwing
// away what waited in the port, and reads the first byte of the answer within the timeout;
// on a parallel port it reads the status lines first (LPGETSTATUS): paper out, an error or
// not selected is the state, and the reply counts only for a printer whose lines are ready.
// Read reads up to 128 bytes as the port menus do: until the silence that ends a reply, or
// the timeout (0: the menus' own, 1330 ms). Files go in pieces of 4096 bytes, each under the port layer's write bound.
#pragma once

#include "printer_access.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/ports/port.h"

#include <memory>
#include <optional>

namespace zarvo::cli {

class PortAccess final : public PrinterAccess {
public:
    // line: the settings of a serial port; ignored for a parallel one.
    PortAccess(std::unique_ptr<ports::Port> port, PrinterName printer, LineSettings line);

    OpenOutcome Open() override;
    StateReading AskState(std::chrono::milliseconds timeout) override;
    SendOutcome Send(std::string_view bytes) override;
    ReadOutcome Read(std::chrono::milliseconds timeout) override;
    std::size_t PieceSize() const override { return 4096; }
    std::string Device() const override { return printer_.devicePath; }
    void Close() override { port_->Close(); }

    // After Open: the settings the device took, when they differ from those asked for.
    std::optional<LineSettings> RefusedLine() const;

    // The line for standard error about the port's last failure; empty when none.
    std::string FailureLine() const;

private:
    std::string ShownName() const;
    std::optional<LineSettings> Line() const;
    StateReading AskReply(std::chrono::milliseconds timeout);
    void UseReadTimeout(std::chrono::milliseconds timeout);

    std::unique_ptr<ports::Port> port_;
    PrinterName printer_;
    LineSettings line_;
    std::optional<std::chrono::milliseconds> readTimeout_; // as the port was last set up
};

// Whether an open failure means another program holds the device.
bool HeldByAnother(const ports::PortFailure& failure);

} // namespace zarvo::cli
