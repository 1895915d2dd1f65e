// sercon and parcon run as programs: their menus and messages to the byte, the answers that
// end them, and input that is no answer at all.
#include "port_tool_fixture.h"
#include "zarvo/common/console_input.h"

namespace zarvo::testing {
namespace {

// Runs sercon and parcon as programs through Run, hands each its whole input, and compares the
// exit status, the complete output and the bytes that reached the first virtual printer. An
// expected output is the trail of prompts a session gets to: the function menu F, a port menu, the
// write menu W, the prompt of the chosen write, then F again for the next pass. A refused or final
// answer therefore shows by where that trail breaks off or starts over. Received stops the
// printer, so it comes after the tool's run in each test.
struct TranscriptCase {
    const char* name;
    Tool tool;
    // One answer per line: "2\n1\n1\nHello\n99\n" chooses write, port 1 and text, gives the text,
    // then exits at the next function menu.
    std::string input;
    std::string output; // after the banner
    std::string received;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would dump the case's raw bytes instead of its name.
void PrintTo(const TranscriptCase& c, std::ostream* out) {
    *out << c.name;
}

class TranscriptTest : public PortToolTest, public ::testing::WithParamInterface<TranscriptCase> {};

TEST_P(TranscriptTest, PrintsExactlyThis) {
    const TranscriptCase& c = GetParam();
    const ToolResult result = Run(c.tool, c.input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, Banner(c.tool) + c.output);
    // The size tells Received how long to wait: for "Hello" it waits for 5 bytes, then up to 50 ms
    // for a sixth, so surplus bytes fail the test as well as missing ones.
    EXPECT_EQ(Received(c.received.size()), c.received);
}

// The header's inline strings are defined earlier in this translation unit, so they are
// initialised before these copies are made.
const std::string F = kFunctionMenu;
const std::string SP = kSerconPortMenu;
const std::string PP = kParconPortMenu;
const std::string W = kWriteMenu;

// In SerconMissingPort the write pass prints W and the text prompt before the open fails, which
// shows that a port is opened only once its answers are complete. The message of HpFileMissing has
// no newline of its own; the line break after it comes from the start of F.
INSTANTIATE_TEST_SUITE_P(
    Runs, TranscriptTest,
    ::testing::Values(
        TranscriptCase{"SerconExit", Tool::Sercon, "99\n", F, ""},
        TranscriptCase{"ParconExit", Tool::Parcon, "99\n", F, ""},
        TranscriptCase{"SerconText", Tool::Sercon, "2\n1\n1\nHello\n99\n",
                       F + SP + W + kEnterText + F, "Hello"},
        TranscriptCase{"ParconText", Tool::Parcon, "2\n1\n1\nHello\n99\n",
                       F + PP + W + kEnterText + F, "Hello"},
        TranscriptCase{"SerconByte", Tool::Sercon, "2\n1\n2\n65\n99\n",
                       F + SP + W + kEnterValue + F, "A"},
        TranscriptCase{"SerconMissingPort", Tool::Sercon, "1\n3\n2\n3\n1\nx\n99\n",
                       F + SP + "Could not open COM3:\nPrinter not found on port COM3:\n" + F + SP +
                           W + kEnterText +
                           "Could not open COM3:\nPrinter not found on port COM3:\n" + F,
                       ""},
        TranscriptCase{"ParconMissingPort", Tool::Parcon, "2\n3\n1\nx\n99\n",
                       F + PP + W + kEnterText +
                           "Could not open LPT3:\nPrinter not found on port LPT3:\n" + F,
                       ""},
        TranscriptCase{"HpFileMissing", Tool::Sercon, "2\n1\n4\n99\n",
                       F + SP + W + "\nUnable to find hp_id.prn" + F, ""}),
    [](const auto& info) { return info.param.name; });

struct EndingCase {
    const char* name;
    Tool tool;
    std::string input;
    std::string output; // after the banner
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingAnswerTest : public PortToolTest, public ::testing::WithParamInterface<EndingCase> {};

// Every answer outside a menu's choices ends the run there, with no port opened.
TEST_P(EndingAnswerTest, EndsTheProgramAtOnce) {
    const EndingCase& c = GetParam();
    // Whatever follows must not be read: it would open COM1 and send.
    const ToolResult result = Run(c.tool, c.input + "2\n1\n1\nleak\n");
    EXPECT_EQ(result.status, 0);
    // The output must stop at the menu that got the answer; another F at its end would mean that a
    // new pass had begun.
    EXPECT_EQ(result.output, Banner(c.tool) + c.output);
    // With no bytes expected, Received still waits up to 50 ms for a first one, so a "leak" that
    // was sent would be caught.
    EXPECT_EQ(Received(), "");
}

// Whether a number ends the run depends on the menu: 3 is a port but ends the function menu, and 4
// is a write choice but ends sercon's port menu.
INSTANTIATE_TEST_SUITE_P(
    Answers, EndingAnswerTest,
    ::testing::Values(EndingCase{"Function0", Tool::Sercon, "0\n", F},
                      EndingCase{"Function3", Tool::Sercon, "3\n", F},
                      EndingCase{"FunctionMinus1", Tool::Parcon, "-1\n", F},
                      EndingCase{"Function99", Tool::Parcon, "99\n", F},
                      EndingCase{"SerconPort4", Tool::Sercon, "1\n4\n", F + SP},
                      EndingCase{"SerconPort0", Tool::Sercon, "2\n0\n", F + SP},
                      EndingCase{"ParconPort5", Tool::Parcon, "1\n5\n", F + PP},
                      EndingCase{"ParconPort99", Tool::Parcon, "2\n99\n", F + PP},
                      EndingCase{"Write0", Tool::Sercon, "2\n1\n0\n", F + SP + W},
                      EndingCase{"Write5", Tool::Parcon, "2\n1\n5\n", F + PP + W},
                      EndingCase{"Write99", Tool::Sercon, "2\n1\n99\n", F + SP + W}),
    [](const auto& info) { return info.param.name; });

TEST_F(PortToolTest, ParconPort4IsLpt4WhereSerconEnds) {
    const ToolResult result = Run(Tool::Parcon, "1\n4\n99\n");
    // The fixture points LPT4 at a device that does not exist, so the message naming it proves
    // that 4 was taken as a choice. The F after it shows that the failed open did not end the
    // program.
    EXPECT_EQ(result.output, kParconBanner + F + PP +
                                 "Could not open LPT4:\nPrinter not found on port LPT4:\n" + F);
}

// Shared by the refused-answer and end-of-input suites, which both run sercon alone and expect
// nothing at the printer.
struct BadInputCase {
    const char* name;
    std::string input;
    std::string output; // after the banner
};

void PrintTo(const BadInputCase& c, std::ostream* out) {
    *out << c.name;
}

class NotANumberTest : public PortToolTest, public ::testing::WithParamInterface<BadInputCase> {};

// The answer is refused with a message, its line is used up, and the next pass starts
// without having opened or sent anything.
TEST_P(NotANumberTest, SaysSoAndStartsTheNextPass) {
    const BadInputCase& c = GetParam();
    const ToolResult result = Run(Tool::Sercon, c.input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kSerconBanner + c.output);
    EXPECT_EQ(Received(), "");
}

// Stands between the refused prompt and the F of the next pass, whichever prompt it was: a refusal
// leads back to the function menu and does not repeat the same question.
const std::string NaN = kNotANumberText;

// In "x 2" the 2 must vanish with its line; taken as an answer it would choose write and print SP.
// 99999999999 is above 2147483647, the largest 32-bit int, and is refused just as a letter is.
INSTANTIATE_TEST_SUITE_P(
    Prompts, NotANumberTest,
    ::testing::Values(BadInputCase{"FunctionMenu", "read\n99\n", F + NaN + F},
                      BadInputCase{"FunctionMenuRestOfLineEaten", "x 2\n99\n", F + NaN + F},
                      BadInputCase{"PortMenu", "1\nCOM1\n99\n", F + SP + NaN + F},
                      BadInputCase{"WriteMenu", "2\n1\ntext\n99\n", F + SP + W + NaN + F},
                      BadInputCase{"ByteValue", "2\n1\n2\nA\n99\n",
                                   F + SP + W + kEnterValue + NaN + F},
                      BadInputCase{"ByteValueTooLarge", "2\n1\n2\n99999999999\n99\n",
                                   F + SP + W + kEnterValue + NaN + F},
                      BadInputCase{"OnlyASign", "-\n99\n", F + NaN + F}),
    [](const auto& info) { return info.param.name; });

class EndOfInputTest : public PortToolTest, public ::testing::WithParamInterface<BadInputCase> {};

// The end of input at any prompt ends the program normally, at once.
TEST_P(EndOfInputTest, EndsNormally) {
    const BadInputCase& c = GetParam();
    const auto start = std::chrono::steady_clock::now();
    const ToolResult result = Run(Tool::Sercon, c.input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kSerconBanner + c.output);
    // Catches a program that lingers on an exhausted input even when its output is right. The span
    // includes starting the virtual printers, which Run does through Env.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Received(), "");
}

// Blank lines are skipped without a refusal, so "  \n\n" prints F once. "abc" has no newline: it
// is refused, the input runs out with its line, and the next pass still prints F before it ends.
INSTANTIATE_TEST_SUITE_P(
    Prompts, EndOfInputTest,
    ::testing::Values(BadInputCase{"FunctionMenu", "", F},
                      BadInputCase{"FunctionMenuAfterBlanks", "  \n\n", F},
                      BadInputCase{"PortMenu", "1\n", F + SP},
                      BadInputCase{"WriteMenu", "2\n1\n", F + SP + W},
                      BadInputCase{"Text", "2\n1\n1\n", F + SP + W + kEnterText},
                      BadInputCase{"ByteValue", "2\n1\n2\n", F + SP + W + kEnterValue},
                      BadInputCase{"AfterARefusedAnswer", "abc", F + NaN + F}),
    [](const auto& info) { return info.param.name; });

TEST_F(PortToolTest, AnOverlongTextIsRefusedWholeAndItsRestIsNoAnswer) {
    // Were the rest of the line taken as the next answer, "1" would start a read pass.
    const std::string text = std::string(256, 'a') + "1";
    // The line is 257 characters long, one more than the next test sends whole. Sending its first
    // 256 would show up in Received below.
    const ToolResult result = Run(Tool::Sercon, "2\n1\n1\n" + text + "\n99\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kSerconBanner + F + SP + W + kEnterText + kTextTooLongText + F);
    EXPECT_EQ(Received(), "");
}

TEST_F(PortToolTest, ATextOfExactly256CharactersIsSentWhole) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        // The letters repeat every 26 places, from 'A' at 0 to 'V' at 255, so a dropped or doubled
        // character shifts all that follow and cannot go unnoticed.
        text.push_back(static_cast<char>('A' + i % 26));
    }
    const ToolResult result = Run(Tool::Parcon, "2\n1\n1\n" + text + "\n99\n");
    EXPECT_EQ(result.output, kParconBanner + F + PP + W + kEnterText + F);
    EXPECT_EQ(Received(text.size()), text);
}

} // namespace
} // namespace zarvo::testing
