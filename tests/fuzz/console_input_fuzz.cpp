// The console tools' prompts read whatever is typed or piped in: a number is what its digits
// say and nothing more is taken, a line is stored up to 256 bytes and its rest never becomes
// the next answer, a refused number takes the rest of its line, and every read that does not
// end the input takes something of it (no prompt asks forever).
//
// Input: one byte choosing the reads (number, line, rest of line), then what is typed.
#include "fuzz_check.h"
#include "zarvo/common/console_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

using zarvo::InputStatus;
using zarvo::fuzz::Check;

namespace {

std::FILE* Prompts() {
    static std::FILE* const prompts = std::fopen("/dev/null", "we");
    return prompts;
}

// What ReadDecimal was to make of the text it took: blanks, a sign, digits.
void CheckNumber(std::string_view taken, std::int32_t value) {
    std::size_t at = 0;
    while (at < taken.size() && std::isspace(static_cast<unsigned char>(taken[at]))) {
        ++at;
    }
    std::string_view number = taken.substr(at);
    Check(!number.empty(), "a number is no blank answer");
    if (number.front() == '+') {
        number.remove_prefix(1);
        Check(!number.empty() && number.front() != '-', "one sign");
    }
    Check(std::all_of(number.begin() + (number.front() == '-' ? 1 : 0), number.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }),
          "a number takes its sign and digits only");
    std::int32_t expected = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), expected);
    Check(error == std::errc{} && end == number.data() + number.size(),
          "a number that fits 32 bits");
    Check(value == expected, "the number its digits say");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view typed = zarvo::fuzz::Text(data + 1, size - 1);
    std::vector<char> copy(typed.begin(), typed.end());
    std::FILE* in = ::fmemopen(copy.data(), copy.size(), "r");
    Check(in != nullptr, "the typed text as a stream");
    zarvo::ConsoleInput input(in, Prompts());

    const std::size_t most = 2 * typed.size() + 8;
    for (std::size_t read = 0; read < most; ++read) {
        const long before = std::ftell(in);
        const unsigned kind = (choice >> (2 * (read % 4))) & 3;
        zarvo::IoBuffer buffer;
        std::memset(buffer.bytes, 0xAA, sizeof buffer.bytes);
        InputStatus status;
        std::int32_t value = -7;
        const bool pending = input.LinePending();
        if (kind <= 1) {
            status = input.ReadDecimal(value);
        } else if (kind == 2) {
            status = input.ReadLine(buffer);
        } else {
            status = input.DiscardRestOfLine(buffer);
        }
        const long after = std::ftell(in);
        Check(before >= 0 && after >= before, "reads go forward");
        const std::string_view taken = typed.substr(static_cast<std::size_t>(before),
                                                    static_cast<std::size_t>(after - before));
        if (status == InputStatus::EndOfInput) {
            Check(static_cast<std::size_t>(after) == typed.size(), "the end of input at its end");
            break;
        }
        if (kind == 3 && !pending) {
            Check(status == InputStatus::Ok && buffer.bytes[0] == 0 && taken.empty(),
                  "no rest of a line that is used up");
            continue;
        }
        Check(!taken.empty(), "a read that does not end the input takes something");
        if (kind <= 1) {
            if (status == InputStatus::Ok) {
                CheckNumber(taken, value);
            } else {
                Check(status == InputStatus::NotANumber, "a number, or not a number");
                Check(value == -7, "a refused number leaves the value as it was");
                Check(taken.back() == '\n' || static_cast<std::size_t>(after) == typed.size(),
                      "a refused number takes the rest of its line");
            }
            continue;
        }
        std::string_view line = taken;
        if (line.back() == '\n') {
            line.remove_suffix(1);
        } else {
            Check(static_cast<std::size_t>(after) == typed.size(), "a line ends at its end");
        }
        Check(line.find('\n') == std::string_view::npos, "a read takes one line");
        const std::size_t stored = std::min(line.size(), zarvo::kIoBufferTextMax);
        Check(std::memcmp(buffer.bytes, line.data(), stored) == 0 && buffer.bytes[stored] == 0,
              "the line's first 256 bytes are stored, then a zero");
        Check((status == InputStatus::Truncated) == (line.size() > zarvo::kIoBufferTextMax),
              "a line is cut only when it is longer than 256 bytes");
    }
    std::fclose(in);
    return 0;
}
