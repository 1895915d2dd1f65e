// The exit sequence: every printer closed and the library released before the prompt, then a
// wait for a fresh line (not the rest of the line that held the exit answer).
#include "session_case.h"

namespace usbcon_test {
namespace {

struct ExitCase {
    std::string name;
    std::string script;
    std::string input; // standard input stays open after it
    std::vector<std::string> callsAtPrompt;
};

std::ostream& operator<<(std::ostream& out, const ExitCase& c) {
    return out << c.name;
}

class ExitSequence : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitSequence, ReleasesEverythingThenWaitsForAFreshLine) {
    const ExitCase& c = GetParam();
    RunOptions options = Session(c.script, c.input);
    options.holdInputAtExitPrompt = true;
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_TRUE(run.waitedAtExitPrompt);
    EXPECT_EQ(run.callsAtExitPrompt, c.callsAtPrompt);
    EXPECT_EQ(run.calls, c.callsAtPrompt);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

const std::string kOne = "ordinal_9 1 4711:0x0101\nLocate_Device 7";
const std::vector<std::string> kOneClosed =
    Join({kBindAndScan, {"Locate_Device 1 0", "Close_Port 7", "unload"}});

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitSequence,
    testing::Values(ExitCase{"ExitChoice", kOne, "99\n", kOneClosed},
                    ExitCase{"ExitChoiceWithMoreOnItsLine", kOne, "99 and more\n", kOneClosed},
                    ExitCase{"ExitAtTheWriteMenu", kOne, "2\n99\n", kOneClosed},
                    ExitCase{"StartUpThatFoundNothing", "ordinal_9 0", "",
                             Join({kBindAndScan, {"unload"}})}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

} // namespace
} // namespace usbcon_test
