// printer_state.h - a printer's state as zarvo reports it, and what it means for a script.
//
//   StateName(state)        the word scripts match: "ready", "out-of-paper", ...
//   ExitStatusOf(state)     the health-check convention: 0 ready; 1 busy, ribbon-low, in-use;
//                           2 out-of-paper, jammed, ribbon-out, fault, no-answer;
//                           3 unreachable (and unplugged)
//   StateOfUsbStatus(s)     the USB interface status (zarvo/protocol.h): 24 ready, 32 out of
//                           paper, 16 jammed, -1 no answer, any other value a fault
//   StateOfReply(first)     the first byte of the answer to "<S1>" by its reply meaning:
//                           X-On ready, X-Off busy, Ribbon Low, Out of Tickets, Ribbon Out,
//                           Ticket Jam; any other byte a fault; none, no answer
//   StateOfParallelLines(l) the status lines of a parallel port: paper out; not selected
//                           (off-line, busy); an error; none of those is ready
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarvo::cli {

enum class PrinterState {
    Ready,
    Busy,
    RibbonLow,
    OutOfPaper,
    Jammed,
    RibbonOut,
    Fault,
    NoAnswer,
    InUse,
    Unreachable,
    Unplugged,
};

inline constexpr PrinterState kAllStates[] = {
    PrinterState::Ready,     PrinterState::Busy,     PrinterState::RibbonLow,
    PrinterState::OutOfPaper, PrinterState::Jammed,  PrinterState::RibbonOut,
    PrinterState::Fault,     PrinterState::NoAnswer, PrinterState::InUse,
    PrinterState::Unreachable, PrinterState::Unplugged};

const char* StateName(PrinterState state);
int ExitStatusOf(PrinterState state);

// A state with the printer's own words for it and the raw value it came from.
struct StateReading {
    PrinterState state = PrinterState::NoAnswer;
    std::string text;         // "X-On", "Printer Out of Paper", the reason of a failure
    std::optional<int> code;  // the status value or reply byte; none when nothing came
    std::string failure{};    // why asking failed, a line for standard error; empty if it did not
};

StateReading StateOfUsbStatus(std::int32_t status);
StateReading StateOfReply(std::optional<std::uint8_t> first);

// The lines a parallel port reports (LPGETSTATUS).
struct ParallelLines {
    bool paperOut = false;
    bool selected = true;
    bool error = false;
};
StateReading StateOfParallelLines(const ParallelLines& lines);

} // namespace zarvo::cli
