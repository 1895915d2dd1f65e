// zarvo-virtual-printer serial with --link, --paper and --control: the symlink that names the
// printer's device across unplugs, the paper state of its status answer, and the commands of
// its control FIFO, against the real pseudo-terminal and the real sercon.
#include "port_tool_fixture.h"
#include "serial_printer_process.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::testing {
namespace {

using std::chrono::milliseconds;

class SerialControlTest : public PortToolTest {
protected:
    void SetUp() override {
        PortToolTest::SetUp();
        link = workDir + "/printer";
        control = workDir + "/control";
    }

    // The printer's standard error joins its output, so a test waits for a command's report
    // on the one pipe.
    std::vector<std::string> Command(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                         VIRTUAL_PRINTER_PATH, "serial"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // The printer alone, with the link and the FIFO; returns once it serves.
    std::unique_ptr<SerialPrinterProcess> StartPrinter(std::vector<std::string> args = {}) {
        return std::make_unique<SerialPrinterProcess>(link, control, args, workDir);
    }

    // SIGTERM ends a printer that serves alone, with status 0 and nothing left behind.
    void EndPrinter(SerialPrinterProcess& printer) {
        EXPECT_EQ(printer.End(), 0);
        EXPECT_FALSE(Exists(link));
        EXPECT_FALSE(Exists(control));
    }

    // What sercon lists for a read after sending text through the port at the link.
    std::string SerconAsks(const std::string& text) {
        return RunTool({SERCON_PATH}, {"ZARVO_COM1=" + link}, "2\n1\n1\n" + text + "\n1\n1\n99\n",
                       workDir)
            .output;
    }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool IsCharDevice(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
    }
    static bool Exists(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    std::string link;
    std::string control;
};

TEST_F(SerialControlTest, TheProgramIsGivenTheLinkWhichGoesAtTheEnd) {
    const ToolResult result = RunTool(
        Command({"--link", link, "--as", "COM2", "--", "/bin/sh", "-c",
                 "test \"$ZARVO_COM2\" = \"$0\" && test -L \"$0\" && test -c \"$0\" && echo ok",
                 link}),
        {}, "", workDir);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "ok\nvirtual printer received 0 byte(s)\n");
    EXPECT_FALSE(Exists(link));
}

TEST_F(SerialControlTest, ALinkReplacesAnOldLinkButNeverAFile) {
    ASSERT_EQ(::symlink("/nonexistent/left-by-an-old-run", link.c_str()), 0);
    const ToolResult replaced =
        RunTool(Command({"--link", link, "--", "/bin/sh", "-c", "test -c \"$ZARVO_COM1\""}), {}, "",
                workDir);
    EXPECT_EQ(replaced.status, 0) << replaced.output;

    std::ofstream(link) << "a file of the user's";
    const ToolResult refused =
        RunTool(Command({"--link", link, "--", "/bin/true"}), {}, "", workDir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "zarvo-virtual-printer: --link " + link +
                                  " exists and is no symlink; it is left as it is\n");
    EXPECT_EQ(Slurp(link), "a file of the user's");
}

TEST_F(SerialControlTest, ThePaperStateIsTheAnswerToTheStatusRequest) {
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"ready", 17}, // X-On
        {"out", 16},   // Out of Tickets
        {"jam", 24},   // Ticket Jam
    };
    for (const auto& [paper, answer] : cases) {
        const ToolResult result = RunTool(Command({"--paper", paper, "--", SERCON_PATH}), {},
                                          "2\n1\n1\n<S1>\n1\n1\n99\n", workDir);
        EXPECT_NE(result.output.find(ReplyListing({answer})), std::string::npos)
            << paper << ": " << result.output;
    }
}

TEST_F(SerialControlTest, ControlCommandsChangeWhatThePrinterAnswers) {
    auto printer = StartPrinter();
    EXPECT_EQ(printer->Tell("paper out"), "done");
    EXPECT_NE(SerconAsks("<S1>").find(ReplyListing({16})), std::string::npos);
    EXPECT_EQ(printer->Tell("paper ready"), "done");
    EXPECT_NE(SerconAsks("<S1>").find(ReplyListing({17})), std::string::npos);

    // At other line settings than the host's, the printer hears nothing.
    EXPECT_EQ(printer->Tell("line 19200,N,8"), "done");
    EXPECT_NE(SerconAsks("<S1>").find("Nothing was read from port COM1:"), std::string::npos);
    EXPECT_EQ(printer->Tell("line 9600,N,8"), "done");

    // Unasked bytes wait in the port for the next read.
    EXPECT_EQ(printer->Tell("send 4849"), "done");
    const ToolResult read = RunTool({SERCON_PATH}, {"ZARVO_COM1=" + link}, "1\n1\n99\n", workDir);
    EXPECT_NE(read.output.find(ReplyListing({'H', 'I'})), std::string::npos) << read.output;

    EndPrinter(*printer);
}

TEST_F(SerialControlTest, AHeldPrinterTakesNothingUntilItIsLetGo) {
    const std::string record = workDir + "/received";
    auto printer = StartPrinter({"--record", record});
    EXPECT_EQ(printer->Tell("hold on"), "done");
    const int port = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    ASSERT_EQ(::write(port, "<p>", 3), 3);
    // The printer runs its loop for the next command only after it would have read the bytes.
    EXPECT_EQ(printer->Tell("paper ready"), "done");
    EXPECT_EQ(Slurp(record), "");

    EXPECT_EQ(printer->Tell("hold off"), "done");
    pollfd answer = {port, POLLIN, 0};
    ASSERT_EQ(::poll(&answer, 1, 10000), 1);
    std::uint8_t byte = 0;
    EXPECT_EQ(::read(port, &byte, 1), 1);
    EXPECT_EQ(byte, 6); // Ticket ACK
    EXPECT_EQ(Slurp(record), "<p>");
    ::close(port);
    EndPrinter(*printer);
}

TEST_F(SerialControlTest, AnUnplugHangsTheOpenPortUpAndAPlugBringsANewOneUnderTheLink) {
    auto printer = StartPrinter();
    char first[4096] = {};
    ASSERT_GT(::readlink(link.c_str(), first, sizeof first - 1), 0);
    const int port = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);

    EXPECT_EQ(printer->Tell("unplug"), "done");
    EXPECT_FALSE(Exists(link));
    EXPECT_FALSE(Exists(first)) << "the pseudo-terminal's node goes with it";
    pollfd hangUp = {port, POLLIN, 0};
    ASSERT_EQ(::poll(&hangUp, 1, 10000), 1);
    EXPECT_TRUE(hangUp.revents & POLLHUP);
    EXPECT_EQ(::write(port, "<S1>", 4), -1);
    EXPECT_EQ(errno, EIO);
    ::close(port);
    EXPECT_NE(SerconAsks("<S1>").find("Could not open COM1:"), std::string::npos);
    EXPECT_EQ(printer->Tell("send 11"), "the printer is unplugged");
    EXPECT_EQ(printer->Tell("unplug"), "done");

    EXPECT_EQ(printer->Tell("plug"), "done");
    EXPECT_TRUE(IsCharDevice(link));
    EXPECT_NE(SerconAsks("<S1>").find(ReplyListing({17})), std::string::npos);
    EXPECT_EQ(printer->Tell("plug"), "the printer is plugged in already");
    // Each plug tells a tool in another shell the setting again.
    const std::string setting = "ZARVO_COM1=" + link + "\n";
    const std::string& output = printer->Output();
    EXPECT_NE(output.find(setting, output.find(setting) + 1), std::string::npos) << output;
    EndPrinter(*printer);
}

TEST_F(SerialControlTest, AWrongCommandIsToldAndChangesNothing) {
    auto printer = StartPrinter();
    const std::pair<const char*, const char*> cases[] = {
        {"paper wet", "paper takes ready, out or jam"},
        {"hold", "hold takes on or off"},
        {"line 9600,X,8", "line takes B,P,BITS, e.g. \"line 19200,O,7\""},
        {"send 4", "send takes hex bytes, e.g. \"send 06414243\""},
        {"plug in", "unknown control command \"plug in\" (paper ready|out|jam, hold on|off, "
                    "line B,P,BITS, send HEX, unplug, plug)"},
    };
    for (const auto& [command, why] : cases) {
        EXPECT_EQ(printer->Tell(command), why);
    }
    EXPECT_NE(SerconAsks("<S1>").find(ReplyListing({17})), std::string::npos);
    EndPrinter(*printer);
}

} // namespace
} // namespace zarvo::testing
