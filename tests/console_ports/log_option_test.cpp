// sercon and parcon with --log FILE: the header, every answer and every byte sent and
// received, each line with its time, appended to what the file held.
#include "logged_texts.h"
#include "port_tool_fixture.h"

#include <fstream>
#include <sstream>

namespace zarvo::testing {
namespace {

class LogOptionTest : public PortToolTest, public ::testing::WithParamInterface<Tool> {};

// A write pass, a read pass of the printer's answer, a wrong answer and the end.
TEST_P(LogOptionTest, WritesTheHeaderEveryAnswerAndEveryByte) {
    const Tool tool = GetParam();
    const bool serial = tool == Tool::Sercon;
    const std::string port = serial ? "COM1" : "LPT1";
    printer.model.SetReply("<S1>", {0x06, 0x41, 0x9C});
    const std::string log = workDir + "/tool.log";
    {
        std::ofstream earlier(log);
        earlier << "2026-01-01T00:00:00.000+00:00 kept from an earlier run\n";
    }
    std::vector<std::string> env = Env();
    env.push_back("LC_ALL=C.UTF-8");
    const ToolResult result =
        RunTool({ToolPath(tool), "--log", log}, env,
                "2\n1\n1\n<S1> caf\xC3\xA9\n1\n1\nsoon\n2\n1\n2\n321\n99\n", workDir);
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(Received(10), "<S1> caf\xE9"
                            "A");

    const std::vector<std::string> texts = LoggedTexts(log);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "kept from an earlier run");
    const std::string header = std::string(ToolName(tool)) + " " + ZARVO_PROJECT_VERSION +
                               " started; ports " + port + "=" + printer.DevicePath() + " (ZARVO_" +
                               port + "), ";
    EXPECT_EQ(texts[1].substr(0, header.size()), header);
    EXPECT_EQ(texts[1].ends_with("; line 9600,N,8"), serial) << texts[1];
    const std::vector<std::string> rest(texts.begin() + 2, texts.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "answer: 2", "answer: 1", "answer: 1", "answer: <S1> café",
                        // What went out is the printer's code page, not what was typed.
                        port + ": sent 9 bytes: 3C 53 31 3E 20 63 61 66 E9", "answer: 1",
                        "answer: 1", port + ": received 3 bytes: 06 41 9C",
                        "answer (not a decimal number): soon", "answer: 2", "answer: 1",
                        "answer: 2", "answer: 321", port + ": sent 1 byte: 41", "answer: 99"}));
}

// A port that is not there: the reason the tool gives on standard error is in the log too,
// and nothing is said to be sent.
TEST_P(LogOptionTest, ReasonsOfAFailedPassAreLogged) {
    const Tool tool = GetParam();
    const bool serial = tool == Tool::Sercon;
    const std::string log = workDir + "/tool.log";
    const ToolResult result =
        RunTool({ToolPath(tool), "--log=" + log}, Env(), "2\n3\n2\n65\n", workDir);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> texts = LoggedTexts(log);
    ASSERT_EQ(texts.size(), 7u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[4], "answer: 65");
    const std::string reason = std::string(serial ? "COM3" : "LPT3") + ": cannot open " +
                               MissingDevice(serial ? "com3" : "lpt3") + ": ";
    EXPECT_EQ(texts[5].substr(0, reason.size()), reason) << texts[5];
    EXPECT_EQ(texts[6], "end of input");
}

// A log file that cannot be written is said once on standard error, and the tool runs as
// without --log.
TEST_P(LogOptionTest, AnUnwritableLogIsToldAndTheToolRunsOn) {
    const Tool tool = GetParam();
    const std::string log = workDir + "/no/such/folder/tool.log";
    const std::string errors = workDir + "/stderr.txt";
    const ToolResult result =
        RunTool({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + errors, ToolPath(tool), "--log", log},
                Env(), "99\n", workDir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, Banner(tool) + kFunctionMenu);
    std::ifstream said(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), {}),
              std::string(ToolName(tool)) + ": cannot write the log file " + log +
                  ": No such file or directory; running without it\n");
    EXPECT_FALSE(std::filesystem::exists(log));
}

INSTANTIATE_TEST_SUITE_P(Tools, LogOptionTest, ::testing::Values(Tool::Sercon, Tool::Parcon),
                         [](const auto& info) { return std::string(ToolName(info.param)); });

} // namespace
} // namespace zarvo::testing
