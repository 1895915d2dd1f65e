#include "port_console.h"

#include "zarvo/common/io_buffer.h"
#include "zarvo/common/log_file.h"
#include "zarvo/common/reply_lines.h"
#include "zarvo/common/test_ticket.h"
#include "zarvo/common/write_menu.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/ports/port_failure.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::console {
namespace {

constexpr std::size_t kReplyMax = 128;

enum class Pass { Next, Skip, End };

// The port of the tool, with the name of the choice that opened it. Standard output keeps
// the menus' texts; why a step failed goes to standard error, one line each.
class CurrentPort : public PrinterLink {
public:
    CurrentPort(ports::Port& port, PortKind kind, const LineSettings& serialLine)
        : port_(port), serial_(kind == PortKind::Serial), serialLine_(serialLine) {}

    bool IsOpen() const { return port_.IsOpen(); }
    std::string_view OpenName() const { return openName_; }

    void StartPass(const char* portName) {
        passName_ = portName;
        writeFailed_ = false;
    }

    void Open(const char* portName, bool readPass) {
        const ports::PortAccess access = serial_    ? ports::PortAccess::ReadWrite
                                         : readPass ? ports::PortAccess::ReadOnly
                                                    : ports::PortAccess::WriteOnly;
        if (!port_.Open(portName, access)) {
            std::printf("Could not open %s\n", portName);
            TellFailure();
            return;
        }
        openName_ = portName;
        const std::optional<LineSettings> line =
            serial_ ? std::optional(serialLine_) : std::nullopt;
        if (!port_.Configure(line)) {
            TellFailure(); // the port stays open: a refused setting need not stop the pass
        }
    }

    std::size_t Read(IoBuffer& buffer) {
        const std::size_t count = port_.Read(buffer.bytes, kReplyMax);
        LogBytes(passName_, "received", buffer.bytes, count, count);
        TellFailure();
        return count;
    }

    void WriteText(const IoBuffer& buffer) override {
        const std::size_t n = TextLength(buffer);
        if (n > 0 && Write(buffer, n) < n) {
            TellWriteFailure();
        }
    }

    // The sender stops a file at the first piece not taken whole and prints the reason
    // itself, so nothing is told here.
    PieceOutcome WriteBytes(const IoBuffer& buffer, std::size_t n) override {
        const std::size_t taken = Write(buffer, n);
        if (taken >= n) {
            return {n, {}};
        }
        writeFailed_ = true;
        const std::error_code reason = port_.LastFailure().reason;
        if (reason && reason != std::errc::timed_out) {
            return {taken, FailureLine()};
        }
        // The port layer drops what the device has not taken by the end of its write bound.
        const ports::PortTimeouts bound;
        const auto limit = bound.writePerByte * static_cast<int>(n) + bound.writeConstant;
        return {taken, std::string(passName_) + " the printer took " + std::to_string(taken) +
                           " of " + std::to_string(n) + " bytes within the write time-out of " +
                           std::to_string(limit.count()) + " ms"};
    }

    void Close() {
        port_.Close();
        openName_ = {};
    }

    // A parallel port's status lines, read once: a printer out of paper, off-line or in
    // error is told on standard error (with `after` behind it). A port without status lines
    // (a terminal or a file standing in for the port) or one already closed says nothing.
    void TellStatusLines(const char* after) {
        ports::StatusLines lines;
        if (serial_ || !port_.IsOpen() || !port_.ReadStatusLines(lines)) {
            return;
        }
        std::string state;
        if (lines.paperOut) {
            state = "out of paper";
        }
        if (!lines.selected) {
            state += (state.empty() ? "" : " and ") + std::string("off-line");
        }
        if (state.empty() && lines.error) {
            state = "in error";
        }
        if (state.empty()) {
            return;
        }
        std::string_view name = passName_;
        if (name.ends_with(':')) {
            name.remove_suffix(1);
        }
        Tell(std::string(name) + ": the printer is " + state + after);
    }

    bool WriteFailed() const { return writeFailed_; }

private:
    // Sends n bytes of the buffer and returns how many the port took. A failed or hung-up
    // device is closed: nothing more goes out in this pass, and the next pass opens it again.
    std::size_t Write(const IoBuffer& buffer, std::size_t n) {
        if (!port_.IsOpen()) {
            return 0;
        }
        const std::size_t taken = port_.Write(buffer.bytes, n);
        LogBytes(passName_, "sent", buffer.bytes, taken, n);
        const std::error_code reason = port_.LastFailure().reason;
        if (reason && reason != std::errc::timed_out) {
            Close();
        }
        return taken;
    }

    // Why the port's last call failed, as the user reads it; empty when it did not fail.
    std::string FailureLine() const {
        const ports::PortFailure& failure = port_.LastFailure();
        return failure.reason ? ports::DescribePortFailure(passName_, failure.device,
                                                           failure.action, failure.reason)
                              : std::string();
    }

    void TellFailure() const {
        if (const std::string line = FailureLine(); !line.empty()) {
            Tell(line);
        }
    }

    // A line on standard error, after what the menu has said so far, and in the log.
    static void Tell(const std::string& line) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", line.c_str());
        WriteLog(line);
    }

    // One line for a pass, not one for each piece of a ticket the port does not take.
    void TellWriteFailure() {
        if (!writeFailed_) {
            TellFailure();
        }
        writeFailed_ = true;
    }

    ports::Port& port_;
    const bool serial_;
    const LineSettings serialLine_;
    std::string_view openName_;
    const char* passName_ = "";
    bool writeFailed_ = false;
};

void ShowPortReply(const IoBuffer& buffer, std::size_t count) {
    std::printf("\n\nThe buffer contains %d Byte(s).", static_cast<int>(count));
    PrintReplyLines(buffer, 0, count);
}

// The outcome of a number prompt for the loop: go on, or how the pass ends.
Pass AfterNumber(InputStatus status) {
    switch (status) {
    case InputStatus::Ok:
    case InputStatus::Truncated:
        return Pass::Next;
    case InputStatus::NotANumber:
        std::fputs(kNotANumberText, stdout);
        return Pass::Skip;
    case InputStatus::EndOfInput:
        break;
    }
    return Pass::End;
}

class PortConsole {
public:
    PortConsole(ports::Port& port, ConsoleInput& input, const PortToolProfile& profile,
                const LineSettings& serialLine)
        : profile_(profile), port_(port, profile.kind, serialLine), input_(input) {
        for (std::string_view name : profile.portNames) {
            choiceNames_.push_back(std::string(name) + ":");
        }
    }

    int Run() {
        std::fputs(profile_.banner, stdout);
        std::fputs(profile_.bannerRule, stdout);
        while (RunPass() != Pass::End) {
        }
        port_.Close();
        std::fflush(stdout);
        return 0;
    }

private:
    Pass RunPass() {
        ClearIoBuffer(buffer_);
        writeChoice_ = 1;
        std::fputs("\n\nChoose Read/Write Function\n"
                   "==========================\n"
                   " 1. Read from port\n"
                   " 2. Write to port\n"
                   "99. Exit\n"
                   "\nChoose function: ",
                   stdout);
        if (Pass next = AfterNumber(input_.ReadDecimal(functionChoice_)); next != Pass::Next) {
            return next;
        }
        if (functionChoice_ != 1 && functionChoice_ != 2) {
            return Pass::End;
        }

        std::fputs("\n\nChoose Port\n==========================\n", stdout);
        for (std::size_t i = 0; i < choiceNames_.size(); ++i) {
            std::printf("%2zu. %s\n", i + 1, choiceNames_[i].c_str());
        }
        std::fputs("99. Exit\n\nEnter Port choice: ", stdout);
        if (Pass next = AfterNumber(input_.ReadDecimal(portChoice_)); next != Pass::Next) {
            return next;
        }
        if (portChoice_ < 1 || portChoice_ > static_cast<std::int32_t>(choiceNames_.size())) {
            return Pass::End;
        }

        const bool readPass = functionChoice_ == 1;
        if (!readPass) {
            if (Pass next = AskWhatToWrite(); next != Pass::Next) {
                return next;
            }
        }

        const char* portName = choiceNames_[portChoice_ - 1].c_str();
        port_.StartPass(portName);
        if (port_.IsOpen() && port_.OpenName() != portName) {
            port_.Close(); // a port left open by a write pass, but another one is chosen
        }
        if (!port_.IsOpen()) {
            port_.Open(portName, readPass);
        }
        if (!port_.IsOpen()) {
            std::printf("Printer not found on port %s\n", portName);
        } else if (readPass) {
            const std::size_t count = port_.Read(buffer_);
            if (count == 0) {
                std::printf("\nNothing was read from port %s\n", portName);
            } else {
                ShowPortReply(buffer_, count);
            }
            port_.Close();
        } else {
            port_.TellStatusLines("; the bytes go all the same");
            SendWriteChoice(writeChoice_, buffer_, port_);
            if (port_.WriteFailed()) {
                port_.TellStatusLines("");
            }
        }
        if (profile_.kind == PortKind::Parallel) {
            port_.Close();
        }
        return Pass::Next;
    }

    Pass AskWhatToWrite() {
        switch (zarvo::AskWhatToWrite(input_, buffer_, writeChoice_)) {
        case WriteMenuAnswer::Send:
            return Pass::Next;
        case WriteMenuAnswer::PassOver:
            return Pass::Skip;
        case WriteMenuAnswer::Exit:
        case WriteMenuAnswer::InputEnded:
            break;
        }
        return Pass::End;
    }

    const PortToolProfile& profile_;
    // "COM1:", ...: the port menu's entries and the names the port layer opens.
    std::vector<std::string> choiceNames_;
    CurrentPort port_;
    ConsoleInput& input_;
    IoBuffer buffer_{};
    std::int32_t functionChoice_ = 0;
    std::int32_t portChoice_ = 0;
    std::int32_t writeChoice_ = 1;
};

} // namespace

int RunPortConsole(ports::Port& port, ConsoleInput& input, const PortToolProfile& profile,
                   const LineSettings& serialLine) {
    PortConsole console(port, input, profile, serialLine);
    return console.Run();
}

} // namespace zarvo::console
