/*
 * Translates the raw answers of USB status, reply byte and parallel lines into one PrinterState
 * with its wording, and that state into the word and exit status a script sees. The functions keep
 * no state and touch no device, so each result depends only on its argument.
 */
#include "printer_state.h"

#include "zarvo/common/reply_meanings.h"
#include "zarvo/protocol.h"

namespace zarvo::cli {

namespace {

// The reply bytes that name a state; every other byte is a fault.
struct ReplyState {
    std::uint8_t byte;
    PrinterState state;
};
// Decimal byte values. A byte left out of this table becomes a Fault in StateOfReply, even if
// ReplyMeaning has words for it.
constexpr ReplyState kReplyStates[] = {
    {17, PrinterState::Ready},      {19, PrinterState::Busy},
    {22, PrinterState::RibbonLow},  {16, PrinterState::OutOfPaper},
    {23, PrinterState::RibbonOut},  {24, PrinterState::Jammed},
};

} // namespace

const char* StateName(PrinterState state) {
    switch (state) {
    case PrinterState::Ready:
        return "ready";
    case PrinterState::Busy:
        return "busy";
    case PrinterState::RibbonLow:
        return "ribbon-low";
    case PrinterState::OutOfPaper:
        return "out-of-paper";
    case PrinterState::Jammed:
        return "jammed";
    case PrinterState::RibbonOut:
        return "ribbon-out";
    case PrinterState::Fault:
        return "fault";
    case PrinterState::NoAnswer:
        return "no-answer";
    case PrinterState::InUse:
        return "in-use";
    case PrinterState::Unreachable:
        return "unreachable";
    case PrinterState::Unplugged:
        return "unplugged";
    }
    // Only a value outside the enumeration gets here. With no default label, compilers can warn
    // when a new state has no word.
    return "fault";
}

// A state added to the enumeration but not listed here would fall through to 3, the same as an
// unreachable printer.
int ExitStatusOf(PrinterState state) {
    switch (state) {
    case PrinterState::Ready:
        return 0;
    case PrinterState::Busy:
    case PrinterState::RibbonLow:
    case PrinterState::InUse:
        return 1;
    case PrinterState::OutOfPaper:
    case PrinterState::Jammed:
    case PrinterState::RibbonOut:
    case PrinterState::Fault:
    case PrinterState::NoAnswer:
        return 2;
    case PrinterState::Unreachable:
    case PrinterState::Unplugged:
        break;
    }
    return 3;
}

// These numbers are not reply bytes and must not go through StateOfReply: 24 is ready here but a
// jam there, and 16 is a jam here but out of paper there.
StateReading StateOfUsbStatus(std::int32_t status) {
    switch (status) {
    case ZARVO_STATUS_READY:
        return {PrinterState::Ready, "Printer Ready", status};
    case ZARVO_STATUS_PAPER_OUT:
        return {PrinterState::OutOfPaper, "Printer Out of Paper", status};
    case ZARVO_STATUS_ERROR:
        return {PrinterState::Jammed, "Printer Paper Jammed", status};
    case ZARVO_STATUS_NO_ANSWER:
        return {PrinterState::NoAnswer, "No Response from Printer", status};
    default:
        break;
    }
    // An unlisted value such as 5 becomes a Fault with the text "Status = 5", and the number is
    // kept as the code.
    return {PrinterState::Fault, "Status = " + std::to_string(status), status};
}

StateReading StateOfReply(std::optional<std::uint8_t> first) {
    // No code is set, so silence stays distinct from a reply byte of 0.
    if (!first) {
        return {PrinterState::NoAnswer, "no reply to <S1>", std::nullopt};
    }
    const std::string_view meaning = ReplyMeaning(*first);
    // A byte without a meaning is shown by number, as in "byte 200", so the text is never empty.
    std::string text = meaning.empty() ? "byte " + std::to_string(*first) : std::string(meaning);
    for (const ReplyState& each : kReplyStates) {
        if (each.byte == *first) {
            return {each.state, std::move(text), *first};
        }
    }
    return {PrinterState::Fault, std::move(text), *first};
}

// The order decides when several lines are set: paper out together with error reads as OutOfPaper,
// and off-line together with error as Busy. There is no code, since no single raw value stands
// behind the result.
StateReading StateOfParallelLines(const ParallelLines& lines) {
    if (lines.paperOut) {
        return {PrinterState::OutOfPaper, "paper out", std::nullopt};
    }
    if (!lines.selected) {
        return {PrinterState::Busy, "off-line", std::nullopt};
    }
    if (lines.error) {
        return {PrinterState::Fault, "error line", std::nullopt};
    }
    return {PrinterState::Ready, "selected, no error", std::nullopt};
}

} // namespace zarvo::cli
