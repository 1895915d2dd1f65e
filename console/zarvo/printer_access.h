// printer_access.h - one printer as zarvo's commands use it, whatever the link.
//
//   Open()                 opens it for a question or a send; the outcome says why not
//   AskState(timeout)      the printer's state (status.h of each link says how it asks)
//   Send(bytes)            hands the bytes to the printer; how many it took, and why not all
//   Read(timeout)          one reply, read as the menus read it
//   PieceSize()            how many bytes one Send should carry for a file
//   Device()               the device as a user finds it (a path; USB: bus and device)
//   Close()
//
// Ports (serial and parallel) go through the port layer, USB printers through libzarvo.so.
// Nothing here prints; every failure comes back with its line for standard error.
#pragma once

#include "printer_name.h"
#include "printer_state.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::cli {

struct OpenOutcome {
    bool opened = false;
    // When not opened: InUse (held by another program) or Unreachable.
    PrinterState state = PrinterState::Unreachable;
    std::string reason{}; // one line for standard error, as the other tools give it
    int errorNumber = 0;
};

struct SendOutcome {
    std::size_t taken = 0;
    std::string reason; // empty when every byte was taken
};

struct ReadOutcome {
    std::vector<std::uint8_t> bytes;
    std::string reason; // a failed read; empty when it simply ended
};

class PrinterAccess {
public:
    virtual ~PrinterAccess() = default;
    virtual OpenOutcome Open() = 0;
    virtual StateReading AskState(std::chrono::milliseconds timeout) = 0;
    virtual SendOutcome Send(std::string_view bytes) = 0;
    virtual ReadOutcome Read(std::chrono::milliseconds timeout) = 0;
    virtual std::size_t PieceSize() const = 0;
    virtual std::string Device() const = 0;
    virtual void Close() = 0;
};

} // namespace zarvo::cli
