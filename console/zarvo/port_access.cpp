/*
 * Carries out the printer operations on one ports::Port, which Open must have taken and configured
 * before anything else is called. AskState and Read both set the port's read time-out through
 * UseReadTimeout, which remembers the last value in readTimeout_. Failure texts all come from the
 * port's last failure by way of FailureLine, so they are fetched before another port call is made.
 */
#include "port_access.h"

#include "zarvo/ports/port_failure.h"

#include <algorithm>

namespace zarvo::cli {

namespace {

// The most one read takes, for the answer to a state question as well as for a plain read.
constexpr std::size_t kReplyCapacity = 128;

// A read that ends at `timeout` in all, or at the usual silence after a byte.
ports::PortTimeouts ReadWithin(std::chrono::milliseconds timeout) {
    ports::PortTimeouts timeouts;
    // The whole limit goes into the constant part. With a per-byte share it would also grow with
    // the 128 bytes asked for.
    timeouts.readPerByte = std::chrono::milliseconds(0);
    timeouts.readConstant = timeout;
    return timeouts;
}

} // namespace

// Busy counts only when it came from opening or locking. The same error from another action, such
// as configuring, does not mean that another program has the device.
bool HeldByAnother(const ports::PortFailure& failure) {
    return (failure.action == "lock" || failure.action == "open") &&
           (failure.reason == std::errc::device_or_resource_busy ||
            failure.reason == std::errc::operation_would_block);
}

PortAccess::PortAccess(std::unique_ptr<ports::Port> port, PrinterName printer, LineSettings line)
    : port_(std::move(port)), printer_(std::move(printer)), line_(line) {}

std::string PortAccess::ShownName() const {
    return printer_.portName.empty() ? printer_.text : printer_.portName;
}

// Empty means the port recorded no failure; Read hands that on as its sign of success.
std::string PortAccess::FailureLine() const {
    const ports::PortFailure& failure = port_->LastFailure();
    if (!failure.reason) {
        return {};
    }
    return ports::DescribePortFailure(ShownName(), failure.device, failure.action, failure.reason);
}

OpenOutcome PortAccess::Open() {
    OpenOutcome outcome;
    if (!port_->OpenDevice(printer_.devicePath, ports::PortAccess::ReadWrite)) {
        outcome.state =
            HeldByAnother(port_->LastFailure()) ? PrinterState::InUse : PrinterState::Unreachable;
        outcome.reason = FailureLine();
        outcome.errorNumber = port_->LastFailure().reason.value();
        return outcome;
    }
    // Zero stands for the port layer's default time-outs, which the Configure below puts in force.
    // Resetting it here keeps a value from an earlier opening from making UseReadTimeout skip a
    // needed change.
    readTimeout_ = std::chrono::milliseconds(0);
    if (!port_->Configure(Line())) {
        // The reason and number are taken before Close, which is itself a port call. The state
        // stays at its default, Unreachable.
        outcome.reason = FailureLine();
        outcome.errorNumber = port_->LastFailure().reason.value();
        port_->Close();
        return outcome;
    }
    outcome.opened = true;
    return outcome;
}

// A parallel port has no line settings, so Configure is then given none.
std::optional<LineSettings> PortAccess::Line() const {
    return printer_.kind == PrinterKind::Serial ? std::optional(line_) : std::nullopt;
}

void PortAccess::UseReadTimeout(std::chrono::milliseconds timeout) {
    // The port takes its time-outs with its settings: set again only when they change.
    if (readTimeout_ == timeout) {
        return;
    }
    readTimeout_ = timeout;
    // A timeout of 0 selects the default time-outs, not a read that returns at once. The line
    // settings go along again because Configure takes both together.
    port_->Configure(Line(), timeout.count() > 0 ? ReadWithin(timeout) : ports::PortTimeouts{});
}

std::optional<LineSettings> PortAccess::RefusedLine() const {
    if (printer_.kind != PrinterKind::Serial) {
        return std::nullopt;
    }
    const std::optional<LineSettings> inForce = port_->LineInForce();
    // Nothing is reported when the port cannot tell its settings or when they equal those asked
    // for; a value always means a real difference.
    if (!inForce || *inForce == line_) {
        return std::nullopt;
    }
    return inForce;
}

StateReading PortAccess::AskState(std::chrono::milliseconds timeout) {
    // A parallel port's status lines say paper out, off-line and error by themselves; where
    // the port also reads back, the printer's answer to "<S1>" says more of a ready one.
    std::optional<StateReading> lines;
    if (printer_.kind == PrinterKind::Parallel) {
        ports::StatusLines read;
        if (port_->ReadStatusLines(read)) {
            lines = StateOfParallelLines({read.paperOut, read.selected, read.error});
            // Paper out, for example, is returned here without sending "<S1>". From here on, lines
            // is either empty or Ready.
            if (lines->state != PrinterState::Ready) {
                return *lines;
            }
        }
    }
    StateReading reply = AskReply(timeout);
    if (lines && reply.state == PrinterState::NoAnswer) {
        return *lines; // a port that does not read back: the lines are all there is
    }
    return reply;
}

StateReading PortAccess::AskReply(std::chrono::milliseconds timeout) {
    // Must come before the send: only the first byte read is judged, so an old byte still waiting
    // would pass for the answer.
    port_->DiscardInput();
    const SendOutcome sent = Send(std::string_view("<S1>"));
    if (!sent.reason.empty()) {
        return {PrinterState::NoAnswer, "the request did not go out", std::nullopt, sent.reason};
    }
    UseReadTimeout(timeout);
    std::uint8_t reply[kReplyCapacity];
    const std::size_t got = port_->Read(reply, sizeof reply);
    // No bytes and no failure is plain silence, which StateOfReply reports. With a failure the
    // state is still NoAnswer, but the port's line goes with it.
    if (got == 0 && port_->LastFailure().reason) {
        return {PrinterState::NoAnswer, "the read failed", std::nullopt, FailureLine()};
    }
    return StateOfReply(got > 0 ? std::optional(reply[0]) : std::nullopt);
}

SendOutcome PortAccess::Send(std::string_view bytes) {
    const std::size_t taken =
        port_->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // A short write returns its count too: 1000 taken of 4096 gives 1000 and the port's reason,
    // which can be empty if the port recorded none.
    return {taken, taken < bytes.size() ? FailureLine() : std::string()};
}

ReadOutcome PortAccess::Read(std::chrono::milliseconds timeout) {
    UseReadTimeout(timeout);
    ReadOutcome outcome;
    outcome.bytes.resize(kReplyCapacity);
    // The buffer is first grown to full size so the port has room to write, then cut to the number
    // of bytes that came. Bytes read before a failure are kept beside the reason.
    outcome.bytes.resize(port_->Read(outcome.bytes.data(), outcome.bytes.size()));
    outcome.reason = FailureLine();
    return outcome;
}

} // namespace zarvo::cli
