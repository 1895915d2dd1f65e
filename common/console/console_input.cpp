#include "zarvo/common/console_input.h"

#include "zarvo/common/log_file.h"
#include "zarvo/text/shown_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>

namespace zarvo {

ConsoleInput::ConsoleInput(std::FILE* in, std::FILE* prompts) : in_(in), prompts_(prompts) {}

void ConsoleInput::SetWaiter(InputWaiter waiter) {
    waiter_ = std::move(waiter);
    std::setvbuf(in_, nullptr, _IONBF, 0);
}

int ConsoleInput::Next() {
    if (!putBack_) {
        WaitForInput();
    }
    putBack_ = false;
    const int c = std::fgetc(in_);
    if (c != EOF && c != '\n' && typed_.size() < kTypedKept) {
        typed_ += static_cast<char>(c);
    }
    return c;
}

void ConsoleInput::PutBack(int c) {
    std::ungetc(c, in_);
    putBack_ = true;
    if (c != '\n' && !typed_.empty()) {
        typed_.pop_back();
    }
}

// The answer a read took, for the log file: what was typed, as it is shown.
InputStatus ConsoleInput::Logged(InputStatus status, const char* what) {
    if (!LogFileOpen()) {
        return status;
    }
    const std::size_t start = typed_.find_first_not_of(" \t\r\v\f");
    const std::string typed =
        text::ShownText(start == std::string::npos ? std::string_view() : typed_.substr(start));
    switch (status) {
    case InputStatus::Ok:
        WriteLog(std::string(what) + typed);
        break;
    case InputStatus::NotANumber:
        WriteLog("answer (not a decimal number): " + typed);
        break;
    case InputStatus::Truncated:
        WriteLog("answer (longer than 256 characters, not sent): " + typed);
        break;
    case InputStatus::EndOfInput:
        WriteLog("end of input");
        break;
    }
    return status;
}

void ConsoleInput::WaitForInput() {
    const int input = fileno(in_);
    if (waiter_.fd < 0 || input < 0) {
        return;
    }
    for (;;) {
        pollfd wait[2] = {{input, POLLIN, 0}, {waiter_.fd, POLLIN, 0}};
        if (::poll(wait, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the read itself then says what is wrong
        }
        if ((wait[1].revents & POLLIN) != 0) {
            waiter_.ready();
        }
        if (wait[0].revents != 0) {
            return; // input, its end or an error: the read takes it
        }
    }
}

InputStatus ConsoleInput::ReadDecimal(std::int32_t& value) {
    typed_.clear();
    return Logged(ReadDecimalInto(value), "answer: ");
}

InputStatus ConsoleInput::ReadDecimalInto(std::int32_t& value) {
    std::fflush(prompts_);
    int c;
    do {
        c = Next();
    } while (c != EOF && std::isspace(c));
    if (c == EOF) {
        linePending_ = false;
        return InputStatus::EndOfInput;
    }

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = Next();
    }
    long long magnitude = 0;
    bool anyDigit = false;
    bool tooLarge = false;
    while (c != EOF && std::isdigit(c)) {
        anyDigit = true;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > static_cast<long long>(INT32_MAX) + 1) {
            tooLarge = true;
            magnitude = static_cast<long long>(INT32_MAX) + 1;
        }
        c = Next();
    }
    if (c != EOF) {
        PutBack(c);
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (!anyDigit || tooLarge || signedValue > INT32_MAX) {
        if (c != '\n') {
            SkipRestOfLine();
        } else {
            Next();
        }
        linePending_ = false;
        return InputStatus::NotANumber;
    }
    value = static_cast<std::int32_t>(signedValue);
    linePending_ = c != EOF;
    return InputStatus::Ok;
}

InputStatus ConsoleInput::ReadLine(IoBuffer& buffer) {
    std::fflush(prompts_);
    typed_.clear();
    return Logged(ReadLineInto(buffer), "answer: ");
}

InputStatus ConsoleInput::DiscardRestOfLine(IoBuffer& buffer) {
    std::fflush(prompts_);
    if (!linePending_) {
        // The current line is used up (its number failed, or input ended): the next line is
        // an answer of its own and is not taken.
        buffer.bytes[0] = 0;
        return InputStatus::Ok;
    }
    typed_.clear();
    const InputStatus status = ReadLineInto(buffer);
    if (status == InputStatus::Ok && typed_.find_first_not_of(" \t\r\v\f") == std::string::npos) {
        return status; // only the line end was left of the answer
    }
    return Logged(status, "answer, the rest of its line: ");
}

InputStatus ConsoleInput::ReadLineInto(IoBuffer& buffer) {
    linePending_ = false;
    std::size_t stored = 0;
    bool truncated = false;
    int c = Next();
    if (c == EOF) {
        buffer.bytes[0] = 0;
        return InputStatus::EndOfInput;
    }
    while (c != EOF && c != '\n') {
        if (stored < kIoBufferTextMax) {
            buffer.bytes[stored++] = static_cast<std::uint8_t>(c);
        } else {
            truncated = true;
        }
        c = Next();
    }
    buffer.bytes[stored] = 0;
    return truncated ? InputStatus::Truncated : InputStatus::Ok;
}

void ConsoleInput::SkipRestOfLine() {
    int c;
    do {
        c = Next();
    } while (c != EOF && c != '\n');
}

} // namespace zarvo
