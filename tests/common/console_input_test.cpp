// The console input rules, driven through in-memory streams.
#include "zarvo/common/console_input.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace zarvo {
namespace {

// An input stream holding text, and a prompt stream whose content shows what was flushed.
class Streams {
public:
    // The text is copied into the member first, because fmemopen reads from that memory for as
    // long as the stream is open. Empty text uses /dev/null, as fmemopen may refuse a size of
    // zero.
    explicit Streams(const std::string& text) : text_(text) {
        in = text_.empty() ? std::fopen("/dev/null", "r")
                           : fmemopen(text_.data(), text_.size(), "r");
        // The stream keeps the addresses of these two members and updates them when it is flushed
        // or closed, so the object must stay where it is.
        prompts = open_memstream(&promptText_, &promptSize_);
    }
    // The prompt stream is closed before its buffer is freed, because closing may still write to
    // that buffer or move it.
    ~Streams() {
        std::fclose(in);
        std::fclose(prompts);
        std::free(promptText_);
    }
    // Uses up the stream: whatever the input under test left behind is returned once, and a second
    // call gives an empty string.
    std::string Rest() {
        std::string rest;
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
            rest.push_back(static_cast<char>(c));
        }
        return rest;
    }
    // What has reached the prompt stream's reader, without flushing it here.
    std::string Flushed() const { return std::string(promptText_ ? promptText_ : "", promptSize_); }

    std::FILE* in;
    std::FILE* prompts;

private:
    std::string text_;
    char* promptText_ = nullptr;
    std::size_t promptSize_ = 0;
};

// Reads up to the first zero byte, so the buffer must hold one.
std::string Text(const IoBuffer& buffer) {
    return reinterpret_cast<const char*>(buffer.bytes);
}

// A case's input as the test's name shows it: line ends and tabs as <LF> and <TAB>, a long
// input cut short with its length.
std::string Shown(const std::string& input) {
    if (input.empty()) {
        return "(no input)";
    }
    std::string shown;
    // The limit of 24 counts input characters, not the longer marks: 256 letters followed by
    // "\n1\n" show as 24 letters and "... (259 characters)".
    for (char c : input.substr(0, 24)) {
        shown += c == '\n' ? "<LF>" : c == '\t' ? "<TAB>" : std::string(1, c);
    }
    return input.size() > 24 ? shown + "... (" + std::to_string(input.size()) + " characters)"
                             : shown;
}

struct DecimalCase {
    const char* input;
    InputStatus status;
    std::int32_t value; // the value after the read (it starts at 7)
    const char* rest;   // what the stream still holds
};

// gtest finds this function through the namespace of the argument and uses it to show the case;
// without it the bytes of the struct would be printed.
void PrintTo(const DecimalCase& c, std::ostream* out) {
    *out << Shown(c.input);
}

class ReadDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

// The value starts at 7, a number that no accepted case yields, so a refusal that overwrote it
// would show. The rest is checked last because reading it empties the stream.
TEST_P(ReadDecimalTest, ReadsOrRefusesAndLeavesTheRightRest) {
    const DecimalCase& c = GetParam();
    Streams streams(c.input);
    ConsoleInput input(streams.in, streams.prompts);
    std::int32_t value = 7;
    EXPECT_EQ(input.ReadDecimal(value), c.status);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(streams.Rest(), c.rest);
}

// A good number stops at the first character that is not part of it, so "+5x" gives 5 and leaves
// "x" and the line end. Both ends of the int32_t range are accepted, and 2147483648, one beyond,
// is refused and does not wrap. Blank lines before a number are skipped, so input of blanks alone
// counts as the end of input and not as a bad number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDecimalTest,
    ::testing::Values(
        DecimalCase{"42\n", InputStatus::Ok, 42, "\n"},
        DecimalCase{" \t\n\n  -17 rest\nnext\n", InputStatus::Ok, -17, " rest\nnext\n"},
        DecimalCase{"+5x\n", InputStatus::Ok, 5, "x\n"},
        DecimalCase{"2147483647\n", InputStatus::Ok, 2147483647, "\n"},
        DecimalCase{"-2147483648\n", InputStatus::Ok, INT32_MIN, "\n"},
        DecimalCase{"99", InputStatus::Ok, 99, ""},
        // Refused answers keep the value and consume their whole line, nothing more.
        DecimalCase{"abc def\nnext\n", InputStatus::NotANumber, 7, "next\n"},
        DecimalCase{"-\nnext\n", InputStatus::NotANumber, 7, "next\n"},
        DecimalCase{"2147483648\nnext\n", InputStatus::NotANumber, 7, "next\n"},
        DecimalCase{"99999999999999999999999\n1\n", InputStatus::NotANumber, 7, "1\n"},
        DecimalCase{"x", InputStatus::NotANumber, 7, ""},
        DecimalCase{"", InputStatus::EndOfInput, 7, ""},
        DecimalCase{" \n\n\t", InputStatus::EndOfInput, 7, ""}));

// The refusal uses up "abc", which has no line end. Each later call must report the end again, so
// that a loop that keeps asking can stop.
TEST(ReadDecimalTest, EndsAtEndOfInputEveryTimeItIsAsked) {
    Streams streams("abc");
    ConsoleInput input(streams.in, streams.prompts);
    std::int32_t value = 0;
    EXPECT_EQ(input.ReadDecimal(value), InputStatus::NotANumber);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(input.ReadDecimal(value), InputStatus::EndOfInput);
    }
}

// Flushed reads the memory without flushing, so a prompt shows up there only if ConsoleInput
// flushed the stream itself. The prompts have no line end, and nothing else here would push them
// out.
TEST(ConsoleInputTest, FlushesThePromptBeforeEveryRead) {
    Streams streams("1\ntext\n");
    ConsoleInput input(streams.in, streams.prompts);
    IoBuffer buffer{};
    std::int32_t value = 0;
    std::fputs("number? ", streams.prompts);
    input.ReadDecimal(value);
    EXPECT_EQ(streams.Flushed(), "number? ");
    std::fputs("rest? ", streams.prompts);
    // Takes the line end left behind the 1, so that ReadLine below gets "text".
    input.DiscardRestOfLine(buffer);
    EXPECT_EQ(streams.Flushed(), "number? rest? ");
    std::fputs("text? ", streams.prompts);
    input.ReadLine(buffer);
    EXPECT_EQ(streams.Flushed(), "number? rest? text? ");
}

// Holds std::string, not pointers, because some texts are built at run time and would be gone
// before the test runs.
struct LineCase {
    std::string input;
    InputStatus status;
    std::string stored;
    std::string rest;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << Shown(c.input);
}

class ReadLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLineTest, StoresTheLineWithoutItsEnd) {
    const LineCase& c = GetParam();
    Streams streams(c.input);
    ConsoleInput input(streams.in, streams.prompts);
    IoBuffer buffer;
    // Filled with letters so that an old zero byte cannot hide a missing terminator. This matters
    // most for the case without input, where the buffer must still become an empty string.
    std::memset(buffer.bytes, 'Z', sizeof buffer.bytes);
    EXPECT_EQ(input.ReadLine(buffer), c.status);
    EXPECT_EQ(Text(buffer), c.stored);
    EXPECT_EQ(streams.Rest(), c.rest);
}

// 256 characters just fit and give Ok; 257 keep the first 256 and give Truncated, and the "1" on
// the next line is still there to read. An empty line is an answer and gives Ok, unlike input that
// has ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(
        LineCase{"  two  blanks  \nnext\n", InputStatus::Ok, "  two  blanks  ", "next\n"},
        LineCase{"\nnext\n", InputStatus::Ok, "", "next\n"},
        LineCase{"no line end", InputStatus::Ok, "no line end", ""},
        LineCase{std::string(256, 'a') + "\n1\n", InputStatus::Ok, std::string(256, 'a'), "1\n"},
        // Over 256 characters: the rest of the line is eaten and never becomes an answer.
        LineCase{std::string(257, 'b') + "\n1\n", InputStatus::Truncated, std::string(256, 'b'),
                 "1\n"},
        LineCase{std::string(5000, 'c') + "\n2\n", InputStatus::Truncated, std::string(256, 'c'),
                 "2\n"},
        LineCase{"", InputStatus::EndOfInput, "", ""}));

// ReadDecimal stops right after the 2, which leaves the line pending. The discarded rest is still
// stored, with its leading blank and without the line end.
TEST(DiscardRestOfLineTest, TakesThePendingRestOfTheNumbersLine) {
    Streams streams("2 and more\nnext line\n");
    ConsoleInput input(streams.in, streams.prompts);
    IoBuffer buffer{};
    std::int32_t value = 0;
    ASSERT_EQ(input.ReadDecimal(value), InputStatus::Ok);
    EXPECT_TRUE(input.LinePending());
    EXPECT_EQ(input.DiscardRestOfLine(buffer), InputStatus::Ok);
    EXPECT_EQ(Text(buffer), " and more");
    EXPECT_FALSE(input.LinePending());
    EXPECT_EQ(streams.Rest(), "next line\n");
}

TEST(DiscardRestOfLineTest, LeavesTheNextLineAloneWhenNothingIsPending) {
    // After a refused number the line is used up: the next line is an answer of its own.
    Streams streams("x\nnext line\n");
    ConsoleInput input(streams.in, streams.prompts);
    IoBuffer buffer{};
    std::int32_t value = 0;
    ASSERT_EQ(input.ReadDecimal(value), InputStatus::NotANumber);
    // With nothing pending the call succeeds with an empty text; reading here would swallow "next
    // line".
    EXPECT_EQ(input.DiscardRestOfLine(buffer), InputStatus::Ok);
    EXPECT_EQ(Text(buffer), "");
    EXPECT_EQ(streams.Rest(), "next line\n");
}

// The 1000 blanks behind the 3 are far more than the buffer holds, so the surplus must be read and
// dropped up to the line end.
TEST(DiscardRestOfLineTest, EatsAnOverlongRestWithoutOverrun) {
    Streams streams("3" + std::string(1000, ' ') + "\n1\n");
    ConsoleInput input(streams.in, streams.prompts);
    IoBuffer buffer{};
    std::int32_t value = 0;
    ASSERT_EQ(input.ReadDecimal(value), InputStatus::Ok);
    EXPECT_EQ(input.DiscardRestOfLine(buffer), InputStatus::Truncated);
    // The terminator has to sit in the last place even when the text fills all the room before it.
    EXPECT_EQ(buffer.bytes[kIoBufferTextMax], 0);
    EXPECT_EQ(streams.Rest(), "1\n");
}

TEST(IoBufferTest, ClearZeroesAllBytesAndTextLengthStopsAtTheFirstZero) {
    IoBuffer buffer;
    std::memset(buffer.bytes, 0xAA, sizeof buffer.bytes);
    // With no zero byte anywhere the length stops at the buffer size and does not read past the
    // end.
    EXPECT_EQ(TextLength(buffer), kIoBufferSize);
    ClearIoBuffer(buffer);
    for (std::uint8_t byte : buffer.bytes) {
        ASSERT_EQ(byte, 0);
    }
    EXPECT_EQ(TextLength(buffer), 0u);
    buffer.bytes[0] = 'A';
    buffer.bytes[2] = 'B';
    // The B behind the zero at index 1 does not count.
    EXPECT_EQ(TextLength(buffer), 1u);
}

} // namespace
} // namespace zarvo
