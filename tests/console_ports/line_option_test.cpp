// sercon --line: the serial line settings of every open, against a printer that hears only
// its own; parcon refuses the option, and nothing is opened or sent.
#include "port_tool_fixture.h"

namespace zarvo::testing {
namespace {

class LineOptionTest : public PortToolTest {};

TEST_F(LineOptionTest, SerconTalksAtTheLineItIsGiven) {
    // The printer answers its status request only to a host at its own line settings.
    printer.model.lineSettings = {19200, Parity::None, 8, 1};
    struct Case {
        std::vector<std::string> options;
        std::string answer;
    };
    for (const Case& c : {Case{{}, "\nNothing was read from port COM1:\n"},
                          Case{{"--line", "9600,N,8"}, "\nNothing was read from port COM1:\n"},
                          Case{{"--line", "19200,N,8"}, "The buffer contains 1 Byte(s)."}}) {
        std::vector<std::string> argv = {ToolPath(Tool::Sercon)};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const ToolResult result = RunTool(argv, Env(), "2\n1\n1\n<S1>\n1\n1\n99\n", workDir);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find(c.answer), std::string::npos)
            << (c.options.empty() ? "default" : c.options[1]) << "\n"
            << result.output;
    }
}

TEST_F(LineOptionTest, ParconAndABadLineAreRefusedBeforeAnythingOpens) {
    for (const auto& argv : {std::vector<std::string>{ToolPath(Tool::Parcon), "--line", "9600,N,8"},
                             std::vector<std::string>{ToolPath(Tool::Sercon), "--line", "9600,X,8"},
                             std::vector<std::string>{ToolPath(Tool::Sercon), "--line", "fast"}}) {
        const ToolResult result = RunTool(argv, Env(), "2\n1\n1\nnever\n99\n", workDir);
        EXPECT_EQ(result.status, 2) << argv[0] << " " << argv[2];
        EXPECT_EQ(result.output, "") << argv[2];
    }
    EXPECT_EQ(Received(), "");
}

} // namespace
} // namespace zarvo::testing
