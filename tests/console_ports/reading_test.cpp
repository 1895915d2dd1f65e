// Reading the printer's answer, and which port a pass really uses.
#include "port_tool_fixture.h"

#include <signal.h>

namespace zarvo::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Checks how the tools list what a printer answered, how long a read waits, and who holds a port
// between passes. Run plays a whole session and returns its output; Start gives a live process
// that is fed step by step, so a test can look at the clock or the lock file between answers. In
// both ways a written "<S1>" triggers the scripted reply, which waits in the port until a read
// pass fetches it. Replies are set first, because Run and Start also start the printers.
struct ReplyCase {
    const char* name;
    std::vector<std::uint8_t> reply;
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplyListingTest : public PortToolTest,
                         public ::testing::WithParamInterface<std::tuple<Tool, ReplyCase>> {};

// A write of "<S1>" makes the printer answer; the read pass then lists the answer.
TEST_P(ReplyListingTest, ListsEveryByteAsCharacterAndHex) {
    const auto& [tool, c] = GetParam();
    printer.model.SetReply("<S1>", c.reply);
    const ToolResult result = Run(tool, "2\n1\n1\n<S1>\n1\n1\n99\n");
    // Both tools must print the same sequence, although parcon closes the port after the write and
    // opens it again for the read: the reply has to survive that.
    EXPECT_EQ(result.output, Banner(tool) + kFunctionMenu + PortMenu(tool) + kWriteMenu +
                                 kEnterText + kFunctionMenu + PortMenu(tool) +
                                 ReplyListing(c.reply) + kFunctionMenu);
}

// 0x1F and 0x7F lie just outside the printable range and are listed as blanks, while 0x20 and 0x7E
// print as themselves. {0x41, 0x00, 0x42} counts 3 bytes, shown as "A B" and "41 0 42". A terminal
// with software flow control switched on would swallow 0x11 instead of passing it on.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyListingTest,
    ::testing::Combine(::testing::Values(Tool::Sercon, Tool::Parcon),
                       ::testing::Values(ReplyCase{"AckLetterAndHighByte", {0x06, 0x41, 0x9C}},
                                         ReplyCase{"ZeroByteCounted", {0x41, 0x00, 0x42}},
                                         ReplyCase{"XOn", {0x11}},
                                         ReplyCase{"PrintableEdges", {0x1F, 0x20, 0x7E, 0x7F}})),
    [](const auto& info) {
        // The tool's name keeps the test names unique, since every reply runs once per tool, as in
        // "sercon_XOn" and "parcon_XOn".
        return std::string(ToolName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

TEST_F(PortToolTest, TheExactListingOfThreeBytes) {
    printer.model.SetReply("<S1>", {0x06, 0x41, 0x9C});
    const ToolResult result = Run(Tool::Sercon, "2\n1\n1\n<S1>\n1\n1\n99\n");
    // Written out by hand because the other tests build their expectation with ReplyListing, where
    // a mistake could hide. 0x06 and 0x9C become blanks around the A, the hex values have no
    // leading zero, and two blanks precede the last newline.
    EXPECT_NE(result.output.find("\n\nThe buffer contains 3 Byte(s).\n\nCharacter Response   = "
                                 " A \n\nHexadecimal Response = 6 41 9c  \n"),
              std::string::npos)
        << result.output;
}

TEST_F(PortToolTest, AReadTakesAtMost128BytesAndTheNextReadTheRest) {
    std::vector<std::uint8_t> reply(200);
    for (std::size_t i = 0; i < reply.size(); ++i) {
        reply[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    printer.model.SetReply("<S1>", reply);
    // sercon: the write leaves the port open, the first read closes it, the second reopens.
    const ToolResult result = Run(Tool::Sercon, "2\n1\n1\n<S1>\n1\n1\n1\n1\n99\n");
    // The 200 bytes split into 128 and 72. The first part ends with 'x' (127 % 26 = 23) and the
    // rest begins with 'y', so a byte lost or repeated at the seam would show.
    const std::vector<std::uint8_t> first(reply.begin(), reply.begin() + 128);
    const std::vector<std::uint8_t> rest(reply.begin() + 128, reply.end());
    EXPECT_EQ(result.output, kSerconBanner + kFunctionMenu + kSerconPortMenu + kWriteMenu +
                                 kEnterText + kFunctionMenu + kSerconPortMenu +
                                 ReplyListing(first) + kFunctionMenu + kSerconPortMenu +
                                 ReplyListing(rest) + kFunctionMenu);
}

TEST_F(PortToolTest, BytesThePrinterSentBeforeTheOpenAreRead) {
    const std::vector<std::uint8_t> early = {'h', 'i', 0x06};
    printer.Send(early); // before the tool exists: they wait in the port
    // An open that threw away pending input would leave this read with nothing to list.
    const ToolResult result = Run(Tool::Parcon, "1\n1\n99\n");
    EXPECT_EQ(result.output, kParconBanner + kFunctionMenu + kParconPortMenu + ReplyListing(early) +
                                 kFunctionMenu);
}

// Timing bounds: exact below, generous above for a loaded machine running sanitizers.
constexpr long kSlackMs = 700;

long MsSince(Clock::time_point start) {
    // The cast drops fractions, so 1329.9 ms counts as 1329 and does not meet a lower bound of
    // 1330.
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

using ReadTimingTest = PortToolTest;

TEST_F(ReadTimingTest, ASilentPrinterIsReportedAfterTheReadTimeOut) {
    auto tool = Start(Tool::Sercon);
    tool->Send("1\n");
    ASSERT_TRUE(tool->WaitForOutput("Enter Port choice: ", kShort));
    // Taken before the port is chosen, so the measured time can only be longer than the tool's own
    // wait. That is why the lower bound below needs no slack.
    const auto start = Clock::now();
    tool->Send("1\n");
    ASSERT_TRUE(tool->WaitForOutput("\nNothing was read from port COM1:\n", kShort));
    const long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 1330);
    EXPECT_LE(elapsed, 1330 + kSlackMs);
    EXPECT_EQ(tool->Finish(), 0);
}

TEST_F(ReadTimingTest, AReplyThatComesLateInTheReadIsStillShown) {
    printer.model.SetReply("<S1>", {0x06});
    // The delay counts from the arrival of "<S1>", so the reply is not there yet when the read
    // pass is chosen at once.
    printer.face.SetReplyDelay(milliseconds(600));
    auto tool = Start(Tool::Sercon);
    tool->Send("2\n1\n1\n<S1>\n1\n");
    ASSERT_TRUE(tool->WaitForOutput("Enter Port choice: ", kShort,
                                    tool->Output().rfind("Enter Text: ") + 1));
    const auto start = Clock::now();
    tool->Send("1\n");
    ASSERT_TRUE(tool->WaitForOutput(ReplyListing({0x06}), kShort));
    const long elapsed = MsSince(start);
    // The answer left 600 ms after "<S1>" arrived, a little before the read began; the read
    // then ends 50 ms after it.
    EXPECT_LE(elapsed, 600 + 50 + kSlackMs);
    // Part of the 600 ms may have passed before the clock started, so only the closing 50 ms can
    // be required.
    EXPECT_GE(elapsed, 50);
    EXPECT_EQ(tool->Finish(), 0);
}

TEST_F(PortToolTest, SerconKeepsTheWrittenPortOpenForTheNextReadAndThenClosesIt) {
    printer.model.SetReply("<S1>", {0x11});
    auto tool = Start(Tool::Sercon);
    tool->Send("2\n1\n1\n<S1>\n");
    ASSERT_TRUE(tool->WaitForOutput(kEnterText + kFunctionMenu, kShort));
    // The function menu awaited above belongs to the next pass, so the write pass is over when the
    // lock file is read.
    EXPECT_EQ(LockHolder(printer), tool->Pid()) << "the port stays open after the write";

    tool->Send("2\n1\n1\nagain\n");
    ASSERT_TRUE(tool->WaitForOutput(kEnterText + kFunctionMenu, kShort,
                                    tool->Output().rfind(kEnterText) + 1));
    // Choosing the same port again leaves it with the same process. "again" holds no "<S1>", so
    // only one reply is waiting for the read.
    EXPECT_EQ(LockHolder(printer), tool->Pid());

    tool->Send("1\n1\n");
    // The wait includes the next function menu because the listing alone would not show that the
    // pass, and with it the close, is finished.
    ASSERT_TRUE(tool->WaitForOutput(ReplyListing({0x11}) + kFunctionMenu, kShort));
    EXPECT_EQ(LockHolder(printer), 0) << "the read pass closes the port";
    EXPECT_EQ(tool->Finish(), 0);
    // 4 bytes of "<S1>" and 5 of "again" make 9, with nothing between the two writes. Received
    // stops the printer, so it has to come last.
    EXPECT_EQ(Received(9), "<S1>again");
}

TEST_F(PortToolTest, SerconClosesAWrittenPortAtTheEnd) {
    auto tool = Start(Tool::Sercon);
    tool->Send("2\n1\n1\nbye\n");
    ASSERT_TRUE(tool->WaitForOutput(kEnterText + kFunctionMenu, kShort));
    EXPECT_EQ(LockHolder(printer), tool->Pid());
    EXPECT_EQ(tool->Finish(), 0); // the end of input ends it
    // Stricter than LockHolder, which also gives 0 for a lock file that exists but holds no
    // number.
    EXPECT_FALSE(std::filesystem::exists(LockFileOf(printer)));
}

TEST_F(PortToolTest, SerconReadsTheChosenPortNotTheOneLeftOpen) {
    // COM1 answers "<S1>"; the read pass asks COM2, which is silent. Reading through the
    // port still open from the write would show COM1's answer under COM2's name.
    printer.model.SetReply("<S1>", {0x11});
    auto tool = Start(Tool::Sercon);
    tool->Send("2\n1\n1\n<S1>\n");
    ASSERT_TRUE(tool->WaitForOutput(kEnterText + kFunctionMenu, kShort));
    tool->Send("1\n2\n");
    ASSERT_TRUE(tool->WaitForOutput("\nNothing was read from port COM2:\n", kShort));
    EXPECT_EQ(LockHolder(printer), 0) << "COM1 was closed for COM2";
    // COM1's answer is still in its port for whoever reads it next.
    tool->Send("1\n1\n");
    ASSERT_TRUE(tool->WaitForOutput(ReplyListing({0x11}), kShort));
    EXPECT_EQ(tool->Finish(), 0);
}

TEST_F(PortToolTest, ParconClosesThePortAfterEveryPass) {
    auto tool = Start(Tool::Parcon);
    tool->Send("2\n1\n1\nx\n");
    ASSERT_TRUE(tool->WaitForOutput(kEnterText + kFunctionMenu, kShort));
    // Sercon's process id stands here after the same answers; 0 shows that parcon let go of the
    // port before it printed the next menu.
    EXPECT_EQ(LockHolder(printer), 0);
    EXPECT_EQ(tool->Finish(), 0);
}

} // namespace
} // namespace zarvo::testing
