// What reaches the printer from each write choice.
#include "port_tool_fixture.h"
#include "zarvo/common/test_ticket.h"

#include <unistd.h>

namespace zarvo::testing {
namespace {

// Drives one write pass per test and compares the bytes that arrive at the first virtual printer.
// SendTest puts the port choice before a case's answers and the exit after them; the other tests
// cover the ticket and the file hp_id.prn, which they place in workDir because Run makes that the
// tool's working directory. Received follows the run, since it stops the printer.
struct SendCase {
    const char* name;
    // "2\n65\n" is sent as "2\n1\n2\n65\n99\n": write, port 1, byte, 65, exit.
    std::string answers; // the write choice and what it asks for
    std::string received;
};

void PrintTo(const SendCase& c, std::ostream* out) {
    *out << c.name;
}

class SendTest : public PortToolTest,
                 public ::testing::WithParamInterface<std::tuple<Tool, SendCase>> {};

TEST_P(SendTest, ThePrinterReceivesExactlyThis) {
    const auto& [tool, c] = GetParam();
    const ToolResult result = Run(tool, "2\n1\n" + c.answers + "99\n");
    EXPECT_EQ(result.status, 0);
    // Without this, the cases that expect no bytes would also pass when the port could not be
    // opened.
    EXPECT_EQ(result.output.find("Could not open"), std::string::npos) << result.output;
    EXPECT_EQ(Received(c.received.size()), c.received);
}

// Only the low 8 bits count: 321 is 256 + 65 and gives "A", -1 gives 0xFF, and 256 leaves 0, which
// sends nothing just as 0 does. Blanks at both ends of a text are kept.
INSTANTIATE_TEST_SUITE_P(
    Writes, SendTest,
    ::testing::Combine(
        ::testing::Values(Tool::Sercon, Tool::Parcon),
        ::testing::Values(SendCase{"TextAsTyped", "1\n  two  blanks <RC1,2>\tand a tab  \n",
                                   "  two  blanks <RC1,2>\tand a tab  "},
                          SendCase{"TextOfTags", "1\n<S1><p>\n", "<S1><p>"},
                          SendCase{"EmptyText", "1\n\n", ""},
                          SendCase{"RestOfTheChoiceLineIsDiscarded", "1 ignored\nsent\n", "sent"},
                          SendCase{"Byte65", "2\n65\n", "A"},
                          SendCase{"Byte321KeepsTheLow8Bits", "2\n321\n", "A"},
                          SendCase{"Byte0SendsNothing", "2\n0\n", ""},
                          SendCase{"Byte256SendsNothing", "2\n256\n", ""},
                          SendCase{"ByteMinus1Is0xFF", "2\n-1\n", "\xFF"},
                          SendCase{"Byte13IsNotTranslated", "2\n13\n", "\r"},
                          SendCase{"Byte17GoesOutAsIs", "2\n17\n", "\x11"})),
    [](const auto& info) {
        return std::string(ToolName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

class TicketTest : public PortToolTest, public ::testing::WithParamInterface<Tool> {};

TEST_P(TicketTest, TheTicketArrivesBackToBack) {
    std::string ticket;
    for (std::string_view text : TestTicket) {
        // The parts are joined with nothing between them, so a separator added by the tool would
        // fail the comparison.
        ticket += text;
    }
    const ToolResult result = Run(GetParam(), "2\n1\n3\n99\n");
    EXPECT_EQ(result.output, Banner(GetParam()) + kFunctionMenu + PortMenu(GetParam()) +
                                 kWriteMenu + kFunctionMenu);
    EXPECT_EQ(Received(ticket.size()), ticket);
}

TEST_P(TicketTest, TheHpFileArrivesUnchanged) {
    // Every byte value, in a length that is no multiple of the 128-byte chunks.
    std::string file;
    for (int i = 0; i < 300; ++i) {
        // Runs through 0 to 255 and then 0 to 43, so zero, newline and control bytes are covered;
        // 300 is two chunks of 128 and one of 44.
        file.push_back(static_cast<char>(i % 256));
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(workDir + "/hp_id.prn", std::ios::binary) << file;
    const ToolResult result = Run(GetParam(), "2\n1\n4\n99\n");
    EXPECT_EQ(result.output, Banner(GetParam()) + kFunctionMenu + PortMenu(GetParam()) +
                                 kWriteMenu + kFunctionMenu);
    EXPECT_EQ(Received(file.size()), file);
}

INSTANTIATE_TEST_SUITE_P(Tools, TicketTest, ::testing::Values(Tool::Sercon, Tool::Parcon),
                         [](const auto& info) { return ToolName(info.param); });

TEST_F(PortToolTest, AnEmptyHpFileSendsNothingAndSaysNothing) {
    // Creates the file with no content. It has to exist, because a missing one makes the tool
    // print a message.
    std::ofstream(workDir + "/hp_id.prn").close();
    const ToolResult result = Run(Tool::Sercon, "2\n1\n4\n99\n");
    EXPECT_EQ(result.output,
              kSerconBanner + kFunctionMenu + kSerconPortMenu + kWriteMenu + kFunctionMenu);
    EXPECT_EQ(Received(), "");
}

} // namespace
} // namespace zarvo::testing
