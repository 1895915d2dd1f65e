// console_input.h - the input rules of every prompt of the three console tools.
//
//   ReadDecimal(value)        skip white space (line ends too), read an optionally signed
//                             decimal integer, leave the rest of that line pending
//   ReadLine(buffer)          the characters up to the line end into IoBuffer, then a zero;
//                             the line end is consumed and not stored
//   DiscardRestOfLine(buffer) what is pending of the current line, line end included, into
//                             IoBuffer; nothing when no line is pending
//   LinePending()             whether the line of the last number still has characters pending
//
// Every read first flushes the prompt stream, so a prompt is on screen (or in the pipe of a
// script) before its answer is read.
//
// SetWaiter(waiter): while a read waits for the user, the waiter's descriptor is watched as
// well (one poll() on both), and its handler runs each time it is readable; the read goes on
// waiting after it. usbcon tells a printer plugged in while its menu waits. Call it before
// the first read: the input stream is made unbuffered, so that what poll() says of the
// descriptor is all there is to read.
//
// With --log FILE (zarvo/common/log_file.h) each read writes the answer it took, as typed
// (its control characters escaped, zarvo/text/shown_text.h): "answer: 2", "answer: <S1>",
// "answer (not a decimal number): soon", "answer (longer than 256 characters, not sent): ..."
// with the characters kept, "end of input"; the rest of a number's line that a later read
// takes, when it holds more than the line end, as "answer, the rest of its line: abc".
//
// Where a bare stream read would go wrong, these reads stay safe:
//   - the end of input is reported as EndOfInput at every read; the caller ends the program
//     through its normal end;
//   - an answer that is not a decimal number (or does not fit 32 bits) is NotANumber: the
//     value is left unchanged and the rest of the offending line is consumed, so asking again
//     cannot see the same text twice;
//   - a line longer than 256 characters stores its first 256 characters and reports
//     Truncated; the rest of the line is consumed, so it never becomes the next answer. The
//     tools then send nothing of it (a printer given half a tag line prints garbage).
#pragma once

#include "zarvo/common/io_buffer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zarvo {

enum class InputStatus {
    Ok,
    NotANumber, // ReadDecimal only
    Truncated,  // ReadLine and DiscardRestOfLine: the line held more than 256 characters
    EndOfInput,
};

// What the console tools print after NotANumber and Truncated.
inline constexpr char kNotANumberText[] = "\nThat is not a decimal number.\n";
inline constexpr char kTextTooLongText[] =
    "\nThe text is longer than 256 characters and was not sent.\n";

struct InputWaiter {
    int fd = -1;
    std::function<void()> ready;
};

class ConsoleInput {
public:
    explicit ConsoleInput(std::FILE* in = stdin, std::FILE* prompts = stdout);

    void SetWaiter(InputWaiter waiter);

    InputStatus ReadDecimal(std::int32_t& value);
    InputStatus ReadLine(IoBuffer& buffer);
    InputStatus DiscardRestOfLine(IoBuffer& buffer);
    bool LinePending() const { return linePending_; }

private:
    // What the log keeps of one answer: the buffer's text and a little more.
    static constexpr std::size_t kTypedKept = 300;

    InputStatus ReadDecimalInto(std::int32_t& value);
    InputStatus ReadLineInto(IoBuffer& buffer);
    InputStatus Logged(InputStatus status, const char* what);
    void SkipRestOfLine();
    int Next();
    void PutBack(int c);
    void WaitForInput();

    std::FILE* in_;
    std::FILE* prompts_;
    bool linePending_ = false;
    InputWaiter waiter_;
    bool putBack_ = false; // a character put back, which the stream gives without a read
    std::string typed_;    // what the current read took, line ends left out, for the log
};

} // namespace zarvo
