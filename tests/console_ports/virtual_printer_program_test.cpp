// zarvo-virtual-printer serial, as users and scripts run it.
#include "port_tool_fixture.h"

#include <csignal>
#include <sys/stat.h>

namespace zarvo::testing {
namespace {

class VirtualPrinterProgramTest : public PortToolTest {
protected:
    // Runs the printer with its standard error sent to a file of the test.
    std::vector<std::string> Command(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRFILE\"",
                                         VIRTUAL_PRINTER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    std::vector<std::string> Env() const { return {"ERRFILE=" + ErrPath()}; }
    std::string ErrPath() const { return workDir + "/stderr"; }
    std::string Slurp(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(VirtualPrinterProgramTest, RunsSerconOnItsPortAndReportsWhatItReceived) {
    const std::string record = workDir + "/received";
    const ToolResult result = RunTool(
        Command({"serial", "--reply", "<S1>=06419C", "--record", record, "--", SERCON_PATH}), Env(),
        "2\n1\n1\n<S1>\n1\n1\n99\n", workDir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kSerconBanner + kFunctionMenu + kSerconPortMenu + kWriteMenu +
                                 kEnterText + kFunctionMenu + kSerconPortMenu +
                                 ReplyListing({0x06, 0x41, 0x9C}) + kFunctionMenu);
    EXPECT_EQ(Slurp(record), "<S1>");
    EXPECT_EQ(Slurp(ErrPath()), "virtual printer received 4 byte(s): <S1>\n");
}

TEST_F(VirtualPrinterProgramTest, AnswersTheStatusRequestAndTheFormFeedByItself) {
    const ToolResult result = RunTool(Command({"serial", "--", SERCON_PATH}), Env(),
                                      "2\n1\n1\n<S1>\n1\n1\n2\n1\n1\n<p>\n1\n1\n99\n", workDir);
    EXPECT_NE(result.output.find(ReplyListing({17})), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(ReplyListing({6})), std::string::npos) << result.output;
}

TEST_F(VirtualPrinterProgramTest, SetsTheVariableOfTheChosenPortAndPassesTheExitStatusOn) {
    const ToolResult result =
        RunTool(Command({"serial", "--as", "COM3", "--", "/bin/sh", "-c",
                         "test -c \"$ZARVO_COM3\" && test -z \"$ZARVO_COM1\" && echo ok; exit 7"}),
                {"ERRFILE=" + ErrPath(), "ZARVO_COM1="}, "", workDir);
    EXPECT_EQ(result.output, "ok\n");
    EXPECT_EQ(result.status, 7);
}

TEST_F(VirtualPrinterProgramTest, SaysWhenItCannotRunTheProgram) {
    const ToolResult result =
        RunTool(Command({"serial", "--", "/nonexistent/zarvo-program"}), Env(), "", workDir);
    EXPECT_EQ(result.status, 127);
    EXPECT_EQ(Slurp(ErrPath()), "zarvo-virtual-printer: cannot run /nonexistent/zarvo-program: "
                                "No such file or directory\n"
                                "virtual printer received 0 byte(s)\n");
}

TEST_F(VirtualPrinterProgramTest, AloneItPrintsThePortSettingAndServesUntilTerminated) {
    const std::string record = workDir + "/received";
    ToolProcess printerProgram(Command({"serial", "--greeting", "4849", "--record", record}), Env(),
                               workDir);
    ASSERT_TRUE(printerProgram.WaitForOutput("\n", kShort));
    const std::string line = printerProgram.Output();
    ASSERT_TRUE(line.starts_with("ZARVO_COM1=/dev/")) << line;
    const std::string device = line.substr(11, line.size() - 12);
    struct stat info {};
    EXPECT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // The greeting waits in the port until the tool reads it.
    const ToolResult tool =
        RunTool({SERCON_PATH}, {"ZARVO_COM1=" + device}, "1\n1\n2\n1\n1\nhi there\n99\n");
    EXPECT_NE(tool.output.find(ReplyListing({'H', 'I'})), std::string::npos) << tool.output;

    ::kill(printerProgram.Pid(), SIGTERM);
    EXPECT_EQ(printerProgram.Finish(), 0);
    EXPECT_EQ(Slurp(record), "hi there");
    EXPECT_NE(Slurp(ErrPath()).find("virtual printer received 8 byte(s): hi there\n"),
              std::string::npos);
}

TEST_F(VirtualPrinterProgramTest, RefusesBadOptionsWithUsage) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    for (const Case& c :
         {Case{{}, 2}, Case{{"usb-nonsense"}, 2}, Case{{"serial", "--bogus"}, 2},
          Case{{"serial", "--reply", "<S1>=XYZ"}, 2}, Case{{"serial", "--reply", "<S1>=123"}, 2},
          Case{{"serial", "--as", "COM"}, 2}, Case{{"serial", "--"}, 2},
          Case{{"serial", "--help"}, 0}, Case{{"--help"}, 0}}) {
        const ToolResult result = RunTool(Command(c.args), Env(), "", workDir);
        EXPECT_EQ(result.status, c.status) << (c.args.empty() ? "" : c.args.back());
        const std::string usage = c.status == 0 ? result.output : Slurp(ErrPath());
        EXPECT_NE(usage.find("usage"), std::string::npos) << usage;
    }
}

TEST_F(VirtualPrinterProgramTest, TakesOnlyThePortsTheToolsRead) {
    for (const char* port : {"COM4", "COM0", "LPT5", "COM9", "LPT9"}) {
        const ToolResult result =
            RunTool(Command({"serial", "--as", port, "--", "/bin/true"}), Env(), "", workDir);
        EXPECT_EQ(result.status, 2) << port;
        EXPECT_NE(Slurp(ErrPath()).find(std::string("--as ") + port +
                                        " is no port the tools read (COM1..COM3, LPT1..LPT4)"),
                  std::string::npos)
            << Slurp(ErrPath());
    }
    const ToolResult lpt4 = RunTool(
        Command({"serial", "--as", "lpt4:", "--", "/bin/sh", "-c", "test -c \"$ZARVO_LPT4\""}),
        Env(), "", workDir);
    EXPECT_EQ(lpt4.status, 0);
}

TEST_F(VirtualPrinterProgramTest, VersionComesFirstAndAlone) {
    const ToolResult result = RunTool(Command({"--version"}), Env(), "", workDir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "zarvo-virtual-printer " ZARVO_PROJECT_VERSION "\n");
    const ToolResult help = RunTool(Command({"--help"}), Env(), "", workDir);
    for (const char* part :
         {"serial", "usb", "gadget", "--version", "ZARVO_COM1", "zarvo-virtual-printer(1)"}) {
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    }
}

} // namespace
} // namespace zarvo::testing
