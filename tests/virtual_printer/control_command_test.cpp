// The control commands of the serial and gadget faces, read from one line each.
#include "zarvo/vp/control_command.h"

#include <gtest/gtest.h>

namespace zarvo::vp {
namespace {

using Kind = ControlCommand::Kind;

// One command object takes all the lines in turn, so fields set by an earlier line may still hold
// their values. After each parse the test therefore looks at the kind and at the value that
// belongs to that kind.
TEST(ControlCommandTest, EachCommandIsReadWithItsValue) {
    ControlCommand command;
    ASSERT_EQ(ParseControlCommand("paper jam", command), "");
    EXPECT_EQ(command.kind, Kind::Paper);
    EXPECT_EQ(command.paper, PaperState::Jammed);

    ASSERT_EQ(ParseControlCommand("hold on", command), "");
    EXPECT_EQ(command.kind, Kind::Hold);
    EXPECT_TRUE(command.holding);
    // The line before left holding true, so the false seen here must have been written by this
    // parse.
    ASSERT_EQ(ParseControlCommand("hold off", command), "");
    EXPECT_FALSE(command.holding);

    ASSERT_EQ(ParseControlCommand("line 19200,O,7", command), "");
    EXPECT_EQ(command.kind, Kind::Line);
    EXPECT_EQ(command.line.Text(), "19200,O,7");

    ASSERT_EQ(ParseControlCommand("send 06 41 9c", command), "");
    EXPECT_EQ(command.kind, Kind::Send);
    EXPECT_EQ(command.bytes, (std::vector<std::uint8_t>{0x06, 0x41, 0x9C}));

    ASSERT_EQ(ParseControlCommand("unplug", command), "");
    EXPECT_EQ(command.kind, Kind::Unplug);
    ASSERT_EQ(ParseControlCommand("plug", command), "");
    EXPECT_EQ(command.kind, Kind::Plug);
}

TEST(ControlCommandTest, AWrongLineSaysWhatIsWrongAndLeavesTheCommandAsItWas) {
    // This begins with the closing quote because each row supplies the opening quote and the
    // rejected line itself.
    const std::string unknown = "\" (paper ready|out|jam, hold on|off, line B,P,BITS, send HEX, "
                                "unplug, plug)";
    // Words are matched with their case, so "Out" and "Plug" are refused. "send 0" is half a byte.
    // A word after "unplug" makes the whole line unknown, and the message quotes all of it.
    const std::pair<const char*, std::string> cases[] = {
        {"paper", "paper takes ready, out or jam"},
        {"paper Out", "paper takes ready, out or jam"},
        {"hold maybe", "hold takes on or off"},
        {"line 19200,O,9", "line takes B,P,BITS, e.g. \"line 19200,O,7\""},
        {"send", "send takes hex bytes, e.g. \"send 06414243\""},
        {"send 0", "send takes hex bytes, e.g. \"send 06414243\""},
        {"send zz", "send takes hex bytes, e.g. \"send 06414243\""},
        {"unplug now", "unknown control command \"unplug now" + unknown},
        {"Plug", "unknown control command \"Plug" + unknown},
        {"reset", "unknown control command \"reset" + unknown},
    };
    for (const auto& [line, why] : cases) {
        ControlCommand command;
        // The command is preset anew for each row. A parser that stored a kind or value before
        // refusing the line would change one of these two; "hold maybe", for instance, must not
        // turn holding off.
        command.kind = Kind::Hold;
        command.holding = true;
        EXPECT_EQ(ParseControlCommand(line, command), why) << line;
        EXPECT_EQ(command.kind, Kind::Hold) << line;
        EXPECT_TRUE(command.holding) << line;
    }
}

} // namespace
} // namespace zarvo::vp
