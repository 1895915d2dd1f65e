#include "zarvo/common/console_input.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace zarvo {

ConsoleInput::ConsoleInput(std::FILE* in, std::FILE* prompts) : in_(in), prompts_(prompts) {}

InputStatus ConsoleInput::ReadDecimal(std::int32_t& value) {
    std::fflush(prompts_);
    int c;
    do {
        c = std::fgetc(in_);
    } while (c != EOF && std::isspace(c));
    if (c == EOF) {
        linePending_ = false;
        return InputStatus::EndOfInput;
    }

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(in_);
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
        c = std::fgetc(in_);
    }
    if (c != EOF) {
        std::ungetc(c, in_);
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (!anyDigit || tooLarge || signedValue > INT32_MAX) {
        if (c != '\n') {
            SkipRestOfLine();
        } else {
            std::fgetc(in_);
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
    return ReadLineInto(buffer);
}

InputStatus ConsoleInput::DiscardRestOfLine(IoBuffer& buffer) {
    std::fflush(prompts_);
    if (!linePending_) {
        // The current line is used up (its number failed, or input ended): the next line is
        // an answer of its own and is not taken.
        buffer.bytes[0] = 0;
        return InputStatus::Ok;
    }
    return ReadLineInto(buffer);
}

InputStatus ConsoleInput::ReadLineInto(IoBuffer& buffer) {
    linePending_ = false;
    std::size_t stored = 0;
    bool truncated = false;
    int c = std::fgetc(in_);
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
        c = std::fgetc(in_);
    }
    buffer.bytes[stored] = 0;
    return truncated ? InputStatus::Truncated : InputStatus::Ok;
}

void ConsoleInput::SkipRestOfLine() {
    int c;
    do {
        c = std::fgetc(in_);
    } while (c != EOF && c != '\n');
}

} // namespace zarvo
