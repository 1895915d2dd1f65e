#include "port_console.h"

#include "common/io_buffer.h"
#include "common/test_ticket.h"

#include <cstdio>
#include <string_view>

#ifndef ZARVO_SERIAL_BUILD
#error "build with ZARVO_SERIAL_BUILD=1 (sercon) or ZARVO_SERIAL_BUILD=0 (parcon)"
#endif

namespace zarvo::console {
namespace {

struct PortEntry {
    const char* menuLine;
    const char* name;
};

#if ZARVO_SERIAL_BUILD
constexpr bool kSerial = true;
constexpr char kBanner[] = "Sample program to read/write from/to serial port Zarvo printers\n";
constexpr char kBannerRule[] = "==============================================================\n";
constexpr PortEntry kPorts[] = {
    {" 1. COM1:\n", "COM1:"}, {" 2. COM2:\n", "COM2:"}, {" 3. COM3:\n", "COM3:"}};
#else
constexpr bool kSerial = false;
constexpr char kBanner[] = "Sample program to read/write from/to parallel port Zarvo printers\n";
constexpr char kBannerRule[] = "================================================================\n";
constexpr PortEntry kPorts[] = {{" 1. LPT1:\n", "LPT1:"},
                                {" 2. LPT2:\n", "LPT2:"},
                                {" 3. LPT3:\n", "LPT3:"},
                                {" 4. LPT4:\n", "LPT4:"}};
#endif
constexpr int kPortCount = static_cast<int>(sizeof kPorts / sizeof kPorts[0]);

constexpr std::size_t kReplyMax = 128;

enum class Pass { Next, Skip, End };

// The port of the tool, with the name of the choice that opened it.
class CurrentPort : public PrinterLink {
public:
    explicit CurrentPort(ports::Port& port) : port_(port) {}

    bool IsOpen() const { return port_.IsOpen(); }
    std::string_view OpenName() const { return openName_; }

    void Open(const char* portName, bool readPass) {
        const ports::PortAccess access = kSerial    ? ports::PortAccess::ReadWrite
                                         : readPass ? ports::PortAccess::ReadOnly
                                                    : ports::PortAccess::WriteOnly;
        if (!port_.Open(portName, access)) {
            std::printf("Could not open %s\n", portName);
            return;
        }
        openName_ = portName;
        if (kSerial) {
            port_.Configure(ports::SerialLine{9600, 8, 'N', 1});
        } else {
            port_.Configure(std::nullopt);
        }
    }

    std::size_t Read(IoBuffer& buffer) { return port_.Read(buffer.bytes, kReplyMax); }

    void WriteText(const IoBuffer& buffer) override {
        const std::size_t n = TextLength(buffer);
        if (n > 0) {
            port_.Write(buffer.bytes, n);
        }
    }

    void WriteBytes(const IoBuffer& buffer, std::size_t n) override {
        port_.Write(buffer.bytes, n);
    }

    void Close() {
        port_.Close();
        openName_ = {};
    }

private:
    ports::Port& port_;
    std::string_view openName_;
};

void ShowPortReply(const IoBuffer& buffer, std::size_t count) {
    std::printf("\n\nThe buffer contains %d Byte(s).", static_cast<int>(count));
    std::fputs("\n\nCharacter Response   = ", stdout);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = buffer.bytes[i];
        std::putchar(byte >= 0x20 && byte <= 0x7E ? byte : ' ');
    }
    std::fputs("\n\nHexadecimal Response = ", stdout);
    for (std::size_t i = 0; i < count; ++i) {
        std::printf("%x ", static_cast<unsigned>(buffer.bytes[i]));
    }
    std::fputs(" \n", stdout);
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
    PortConsole(ports::Port& port, ConsoleInput& input) : port_(port), input_(input) {}

    int Run() {
        std::fputs(kBanner, stdout);
        std::fputs(kBannerRule, stdout);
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
        for (const PortEntry& entry : kPorts) {
            std::fputs(entry.menuLine, stdout);
        }
        std::fputs("99. Exit\n\nEnter Port choice: ", stdout);
        if (Pass next = AfterNumber(input_.ReadDecimal(portChoice_)); next != Pass::Next) {
            return next;
        }
        if (portChoice_ < 1 || portChoice_ > kPortCount) {
            return Pass::End;
        }

        const bool readPass = functionChoice_ == 1;
        if (!readPass) {
            if (Pass next = AskWhatToWrite(); next != Pass::Next) {
                return next;
            }
        }

        const char* portName = kPorts[portChoice_ - 1].name;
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
            SendWriteChoice();
        }
        if (!kSerial) {
            port_.Close();
        }
        return Pass::Next;
    }

    Pass AskWhatToWrite() {
        std::fputs("\n\nChoose Write Function\n"
                   "==========================\n"
                   " 1. Send Text\n"
                   " 2. Send ASCII value\n"
                   " 3. Print ZTS Test Ticket\n"
                   " 4. Print HP Test Ticket\n"
                   "99. Exit\n"
                   "\nChoose function: ",
                   stdout);
        if (Pass next = AfterNumber(input_.ReadDecimal(writeChoice_)); next != Pass::Next) {
            return next;
        }
        // An end of input here still lets a ticket go out; the next prompt then ends the run.
        input_.DiscardRestOfLine(buffer_);

        switch (writeChoice_) {
        case 1: {
            ClearIoBuffer(buffer_);
            std::fputs("\n\nEnter Text: ", stdout);
            const InputStatus status = input_.ReadLine(buffer_);
            if (status == InputStatus::EndOfInput) {
                return Pass::End;
            }
            if (status == InputStatus::Truncated) {
                ClearIoBuffer(buffer_); // nothing of an overlong text goes out
                std::fputs(kTextTooLongText, stdout);
                return Pass::Skip;
            }
            return Pass::Next;
        }
        case 2: {
            ClearIoBuffer(buffer_);
            std::fputs("\n\nEnter Decimal ASCII Value: ", stdout);
            std::int32_t value = 0;
            if (Pass next = AfterNumber(input_.ReadDecimal(value)); next != Pass::Next) {
                return next;
            }
            buffer_.bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
            return Pass::Next;
        }
        case 3:
        case 4:
            return Pass::Next;
        default:
            return Pass::End;
        }
    }

    void SendWriteChoice() {
        switch (writeChoice_) {
        case 1:
        case 2:
            port_.WriteText(buffer_);
            break;
        case 3:
            SendTestTicket(buffer_, port_);
            break;
        case 4:
            SendHpTestFile(buffer_, port_);
            break;
        }
    }

    CurrentPort port_;
    ConsoleInput& input_;
    IoBuffer buffer_{};
    std::int32_t functionChoice_ = 0;
    std::int32_t portChoice_ = 0;
    std::int32_t writeChoice_ = 1;
};

} // namespace

int RunPortConsole(ports::Port& port, ConsoleInput& input) {
    PortConsole console(port, input);
    return console.Run();
}

} // namespace zarvo::console
