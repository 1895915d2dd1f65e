// The port tools in the field: devices chosen by option, variable or file; why a port failed
// on standard error while standard output keeps its texts; a printer that hangs up; the
// command line answered before any menu.
#include "gone_pid.h"
#include "port_tool_fixture.h"
#include "pty_pair.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// Whitespace and line ends come back unchanged. A file that cannot be opened gives an empty
// string, not an error, so comparing the result with "" also holds for a file that is not there.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds a config folder and a standard error file of the test's own to the port tool fixture.
// RunWithArgs and StartWithEnv both set XDG_CONFIG_HOME to that folder, so the ports.conf of
// whoever runs the tests stays out of the results.
class FieldUseTest : public PortToolTest {
protected:
    void SetUp() override {
        // The base part goes first, since both paths below are built on its workDir.
        PortToolTest::SetUp();
        configHome = workDir + "/config";
        // Makes both folder levels but no ports.conf, so a test starts without a user's port map
        // and writes one only if it needs it.
        fs::create_directories(configHome + "/zarvo-kit");
        errorFile = workDir + "/stderr.txt";
    }

    // Runs the tool with its standard error kept in errorFile.
    ToolResult RunWithArgs(Tool tool, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, std::string_view input) {
        // The tool's path becomes $0 and the arguments become "$@", so each argument reaches the
        // tool whole. exec puts the tool in the shell's place, so the exit status is the tool's
        // own. The path of errorFile stands unquoted in the script and must hold no spaces or
        // shell characters. The 2> empties the file at the start of a run.
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + errorFile,
                                         ToolPath(tool)};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> all = env;
        all.push_back("XDG_CONFIG_HOME=" + configHome);
        return RunTool(argv, all, input, workDir);
    }

    // For a test that talks to a running tool step by step. It redirects standard error as
    // RunWithArgs does but passes no arguments, hence no "$@" in the script.
    std::unique_ptr<ToolProcess> StartWithEnv(Tool tool, const std::vector<std::string>& env) {
        std::vector<std::string> all = env;
        all.push_back("XDG_CONFIG_HOME=" + configHome);
        return std::make_unique<ToolProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" 2>" + errorFile, ToolPath(tool)},
            all, workDir);
    }

    // Holds the messages of the latest run only, because each run empties the file first. For a
    // tool from StartWithEnv, read it after Finish(), when nothing more can be written.
    std::string Errors() const { return ReadFile(errorFile); }

    std::string configHome;
    std::string errorFile;
};

// What standard output says when COM1 cannot be opened, whatever the reason; the reason itself
// goes to standard error.
const std::string kCom1Refused = "Could not open COM1:\nPrinter not found on port COM1:\n";

// Each case maps COM2 to the printer through one source and to missing devices through the
// lower ones: only the highest source may count.
TEST_F(FieldUseTest, TheDeviceComesFromTheOptionTheVariableOrTheUsersFile) {
    StartPrinters();
    const std::string good = printer.DevicePath();
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> args;
        std::vector<std::string> env;
    };
    // In the last case the file and the variable both name missing devices and --port names the
    // printer. Had either lower source been used, the open would fail and "Could not open" would
    // show in the output.
    const Case cases[] = {
        {"user's file", "# the adapter\nCOM2=" + good + "\n", {}, {}},
        {"variable over the file",
         "COM2=" + MissingDevice("file") + "\n",
         {},
         {"ZARVO_COM2=" + good}},
        {"option over the variable",
         "COM2=" + MissingDevice("file") + "\n",
         {"--port", "COM2=" + good},
         {"ZARVO_COM2=" + MissingDevice("var")}},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the map is on disk before
        // the tool starts. Opening it also drops the map of the case before.
        std::ofstream(configHome + "/zarvo-kit/ports.conf") << c.file;
        // The answers are: write, port 2, a typed text, the text "A", end.
        const ToolResult result = RunWithArgs(Tool::Sercon, c.args, c.env, "2\n2\n1\nA\n99\n");
        EXPECT_EQ(result.output.find("Could not open"), std::string::npos)
            << c.what << ":\n"
            << result.output << Errors();
    }
    // All three cases send one "A" to the same printer, so "AAA" shows that each source led there
    // and that none sent twice.
    EXPECT_EQ(Received(3), "AAA");
}

TEST_F(FieldUseTest, AMalformedLineIsNamedAndTheToolGoesOn) {
    StartPrinters();
    const std::string file = configHome + "/zarvo-kit/ports.conf";
    std::ofstream(file) << "COM1 " << printer.DevicePath()
                        << "\nCOM4=/dev/ttyS3\nCOM1=" << printer.DevicePath() << "\n";
    const ToolResult result = RunWithArgs(Tool::Sercon, {}, {}, "2\n1\n1\nok\n99\n");
    // A bad line in the file is only a warning and leaves the status at 0, whereas a bad --port
    // ends the tool with 2.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.find("Could not open"), std::string::npos) << result.output;
    // The whole of standard error is compared: one message for each bad line, in file order and
    // counted from 1, and none for the good third line.
    EXPECT_EQ(Errors(), "sercon: " + file + ":1: \"COM1 " + printer.DevicePath() +
                            "\" ignored: expected NAME=DEVICE, e.g. COM1=/dev/ttyUSB0\n"
                            "sercon: " +
                            file +
                            ":2: \"COM4=/dev/ttyS3\" ignored: COM4 is no port (COM1..COM3, "
                            "LPT1..LPT4)\n");
    EXPECT_EQ(Received(2), "ok");
}

// A mistyped --port would leave another device in use (here the variable's, elsewhere
// /dev/ttyS0): it is a wrong command line, and nothing is opened. Port names are taken in
// either case, as the virtual printer's --as takes them.
TEST_F(FieldUseTest, AWrongPortOptionIsAWrongCommandLineAndNothingIsOpened) {
    StartPrinters();
    // Both variables lead to a working printer. A tool that dropped the bad option and went on
    // would print "wrong" there, and the last check of this test would see it.
    const std::vector<std::string> env = {"ZARVO_COM1=" + printer.DevicePath(),
                                          "ZARVO_LPT1=" + printer.DevicePath()};
    // The cases are a device without a name, a name that is no port, a name with an empty device,
    // and a name without "=" given to parcon.
    const struct Case {
        Tool tool;
        std::string option;
        std::string why;
    } cases[] = {
        {Tool::Sercon, "/dev/ttyUSB0", "expected NAME=DEVICE, e.g. COM1=/dev/ttyUSB0"},
        {Tool::Sercon, "COM9=/dev/ttyS8", "COM9 is no port (COM1..COM3, LPT1..LPT4)"},
        {Tool::Sercon, "COM1=", "no device for COM1"},
        {Tool::Parcon, "LPT1", "expected NAME=DEVICE, e.g. COM1=/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The input would carry out a full write pass if a menu were reached.
        const ToolResult result =
            RunWithArgs(c.tool, {"--port", c.option}, env, "2\n1\n1\nwrong\n99\n");
        const std::string program = c.tool == Tool::Sercon ? "sercon" : "parcon";
        // Status 2 marks a wrong command line. The empty output below means that not even the
        // banner was printed.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(Errors(), program + ": --port " + c.option + ": " + c.why + "\nTry '" +
                                program + " --help' for more information.\n");
    }
    // The name is in lower case and ends in a colon, yet it counts as COM1. The option names the
    // second printer while ZARVO_COM1 names the first, so this run also shows the option winning
    // over the variable.
    const ToolResult lower = RunWithArgs(Tool::Sercon, {"--port", "com1:=" + second.DevicePath()},
                                         env, "2\n1\n1\nright\n99\n");
    EXPECT_EQ(lower.status, 0);
    EXPECT_EQ(Errors(), "");
    // "right" is five bytes long. The test waits for them, since they reach the printer's side
    // separately from the tool's end.
    second.WaitForReceived(5, kShort);
    EXPECT_EQ(Text(second.Received()), "right");
    // Checked last, so it covers the four refused runs as well as this one.
    EXPECT_EQ(Received(0), "") << "the variable's device was not used";
}

// A named pipe as the user's ports.conf held the start (and --list-ports) for ever.
TEST_F(FieldUseTest, APipeAsThePortMapIsToldAndHoldsNothingUp) {
    const std::string file = configHome + "/zarvo-kit/ports.conf";
    // Nobody opens this pipe for writing, so a plain blocking open for reading would wait without
    // end. That the runs below return at all is part of the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    const ToolResult listed = RunWithArgs(Tool::Sercon, {"--list-ports"}, {}, "");
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(listed.output.starts_with("Ports:\n")) << listed.output;
    // The message says what kind of file it found, and the listing still ends with status 0 and
    // its usual heading.
    EXPECT_NE(Errors().find("sercon: " + file + ": cannot read: a named pipe, not a regular file\n"),
              std::string::npos)
        << Errors();
}

TEST_F(FieldUseTest, AFailedOpenSaysWhyOnStandardErrorOnly) {
    StartPrinters();
    // The test itself plays the program that has the device in use. O_NOCTTY keeps the device from
    // becoming the test's controlling terminal. O_CLOEXEC keeps the descriptor out of the tools
    // started below; a flock belongs to the open file, so an inherited copy would keep the lock
    // alive after close(holder).
    const int holder = ::open(second.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // LOCK_NB makes this fail at once, instead of hanging, if the device is locked already.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    struct Case {
        Tool tool;
        std::string input;
        std::string refused;
        std::string reason;
    };
    // One device does not exist and the other is locked by this very process. The second message
    // must therefore give the test's own process id and name; the name is cut to 15 characters,
    // the longest that /proc/self/comm holds.
    const Case cases[] = {
        {Tool::Sercon, "1\n3\n99\n", "Could not open COM3:\nPrinter not found on port COM3:\n",
         "COM3: cannot open " + MissingDevice("com3") +
             ": No such file or directory; see --list-ports\n"},
        {Tool::Parcon, "1\n2\n99\n", "Could not open LPT2:\nPrinter not found on port LPT2:\n",
         "LPT2: cannot lock " + second.DevicePath() +
             ": Resource temporarily unavailable; in use by process " + std::to_string(::getpid()) +
             " (" + ReadFile("/proc/self/comm").substr(0, 15) + "): close that program first\n"},
    };
    for (const Case& c : cases) {
        const ToolResult result = RunWithArgs(c.tool, {}, Env(), c.input);
        // Standard output is the same for both causes apart from the port's name, and the tool
        // returns to its menu.
        EXPECT_EQ(result.output,
                  Banner(c.tool) + kFunctionMenu + PortMenu(c.tool) + c.refused + kFunctionMenu);
        std::string reason = c.reason;
        // Looks for a line end right before the bracket, so the one that closes the message stays.
        // A short name such as "abc" gives "(abc\n)" and becomes "(abc)"; a name of 15 characters
        // has already lost its line end to substr.
        if (const auto newline = reason.find("\n)"); newline != std::string::npos) {
            reason.erase(newline, 1); // /proc/self/comm ends with its own line end
        }
        EXPECT_EQ(Errors(), reason) << ToolName(c.tool);
    }
    ::close(holder);
}

TEST_F(FieldUseTest, AHangUpEndsThePassClosesThePortAndTheNextPassOpensAgain) {
    // The loss of the device is noticed by a read in the first round and by a write in the second.
    // Each round has its own pseudo-terminal and its own tool.
    for (const bool duringWrite : {false, true}) {
        // The printer's side of a pseudo-terminal, which the test takes away as an unplugged
        // adapter goes.
        auto pty = std::make_unique<ports::testing::PtyPair>();
        // A copy, because the path is still needed for the expected messages after pty is gone.
        const std::string device = pty->path;
        auto tool = StartWithEnv(Tool::Sercon, {"ZARVO_COM1=" + device});
        // A write pass leaves sercon's port open; then the printer goes away.
        tool->Send("2\n1\n1\nfirst\n");
        // The menu coming back shows that the write pass is over. Taking the printer away earlier
        // could break this first pass instead of the next one.
        ASSERT_TRUE(tool->WaitForOutput(kEnterText + kFunctionMenu, kShort));
        pty.reset();
        // The waits below look only at output from this mark on; the menus printed before would
        // match otherwise.
        std::size_t from = tool->Output().size();
        if (duringWrite) {
            // The ticket's first write fails; the other 24 send nothing and say nothing more,
            // and standard output keeps its texts.
            tool->Send("2\n1\n3\n");
            ASSERT_TRUE(tool->WaitForOutput(kWriteMenu + kFunctionMenu, kShort, from));
        } else {
            tool->Send("1\n1\n");
            // A read that fails is worded on standard output like a read that got no bytes. The
            // error itself is checked at the end of the round.
            ASSERT_TRUE(tool->WaitForOutput("\nNothing was read from port COM1:\n", kShort, from));
        }
        from = tool->Output().size();
        tool->Send("2\n1\n1\nthird\n"); // opened again: the device is gone now
        // This refusal proves that the failed pass closed the port. Had sercon kept it, as it does
        // after a good write, no new open would have been tried.
        ASSERT_TRUE(tool->WaitForOutput(kCom1Refused, kShort, from)) << tool->Output();
        // Losing the device is no failure of the program, so the status is still 0.
        EXPECT_EQ(tool->Finish(), 0);
        const std::string action = duringWrite ? "write" : "read";
        // Exactly two lines: the transfer that failed, then the open that failed. In the write
        // round this also shows that the rest of the ticket added no messages.
        EXPECT_EQ(Errors(), "COM1: cannot " + action + " " + device +
                                ": Input/output error\nCOM1: cannot open " + device +
                                ": No such file or directory; see --list-ports\n")
            << action;
    }
}

TEST_F(FieldUseTest, DebugTracesEveryPortCallOnStandardError) {
    StartPrinters();
    // The printer answers "<S1>" with one byte, which the read trace below counts as "1 of at most
    // 128 bytes".
    printer.model.SetReply("<S1>", {0x11});
    // A write pass sends "<S1>", then a read pass on the same port fetches the answer. sercon
    // keeps the port open between the two.
    const ToolResult result =
        RunWithArgs(Tool::Sercon, {}, {"ZARVO_DEBUG=1", "ZARVO_COM1=" + printer.DevicePath()},
                    "2\n1\n1\n<S1>\n1\n1\n99\n");
    // The same texts as a run without ZARVO_DEBUG: none of the traces may reach standard output.
    EXPECT_EQ(result.output, kSerconBanner + kFunctionMenu + kSerconPortMenu + kWriteMenu +
                                 kEnterText + kFunctionMenu + kSerconPortMenu +
                                 ReplyListing({0x11}) + kFunctionMenu);
    const std::string errors = Errors();
    const std::string device = printer.DevicePath();
    // Each line is looked for by itself, so their order is not checked. The read line is cut off
    // before its duration, which differs from run to run. "4 of 4 bytes" is the length of "<S1>".
    for (const std::string& line : {"sercon: port: open " + device + " read-write: ok\n",
                                    "sercon: port: configure " + device + " 9600 8N1 raw: ok\n",
                                    "sercon: port: write " + device + ": 4 of 4 bytes\n",
                                    "sercon: port: read " + device + ": 1 of at most 128 bytes in ",
                                    "sercon: port: close " + device + "\n"}) {
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\nin:\n" << errors;
    }
}

TEST_F(FieldUseTest, HelpVersionAndListPortsAnswerBeforeAnyMenu) {
    struct Case {
        Tool tool;
        std::vector<std::string> args;
        std::string start; // what standard output starts with
        int status;
    };
    // In the --list-ports case LPT1 comes from the variable set below and LPT2 from an option that
    // follows --list-ports. The listing must begin with LPT1 and its device.
    const Case cases[] = {
        {Tool::Sercon, {"--help"}, "Usage: sercon [OPTION]...\n", 0},
        {Tool::Parcon, {"--help"}, "Usage: parcon [OPTION]...\n", 0},
        {Tool::Sercon, {"--version"}, "sercon (Zarvo printer kit) ", 0},
        {Tool::Parcon,
         {"--list-ports", "--port", "LPT2=/dev/null"},
         "Ports:\n  LPT1:  " + MissingDevice("lpt1-unused"),
         0},
        {Tool::Sercon, {"--frobnicate"}, "", 2},
    };
    for (const Case& c : cases) {
        // The input would start a read pass on port 1 if the tool went on to its menus.
        const ToolResult result =
            RunWithArgs(c.tool, c.args, {"ZARVO_LPT1=" + MissingDevice("lpt1-unused")}, "1\n1\n");
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_EQ(result.output.substr(0, c.start.size()), c.start) << result.output;
        EXPECT_EQ(result.output.find("Choose"), std::string::npos) << "no menu: " << c.args[0];
    }
    // /dev/null can be opened on any system, so the listing can be checked for "can open" and for
    // the option as the source.
    const ToolResult listing =
        RunWithArgs(Tool::Parcon, {"--list-ports", "--port", "LPT2=/dev/null"}, {}, "");
    EXPECT_NE(listing.output.find("\n  LPT2:  /dev/null  (--port)  can open\n"), std::string::npos)
        << listing.output;
    EXPECT_NE(listing.output.find("\nDevices found:\n"), std::string::npos) << listing.output;
    const ToolResult help = RunWithArgs(Tool::Sercon, {"--help"}, {}, "");
    // The help must name the options, the variables, the system-wide map and the manual page.
    for (const char* needle :
         {"--port NAME=DEVICE", "--list-ports", "--version", "ZARVO_COM1", "ZARVO_DEBUG",
          "XDG_CONFIG_HOME", "/etc/zarvo-kit/ports.conf", "hp_id.prn", "sercon(1)"}) {
        EXPECT_NE(help.output.find(needle), std::string::npos) << needle;
    }
    // Run again for its messages alone: errorFile now holds those of the --help run.
    RunWithArgs(Tool::Sercon, {"--frobnicate"}, {}, "");
    EXPECT_EQ(Errors(), "sercon: unknown option '--frobnicate'\n"
                        "Try 'sercon --help' for more information.\n");
}

// In the sticky lock directory a user cannot remove root's stale lock file; it must not
// block the port for good. The device's flock still decides.
TEST_F(FieldUseTest, AStaleLockFileThatCannotBeRemovedDoesNotBlockAFreeDevice) {
    // The numeric id that setpriv switches to below; the literals in argv must stay equal to it.
    constexpr uid_t kNobody = 65534;
    // Root is needed to leave a lock file that belongs to someone else, and setpriv to run the
    // tool as a user who may not remove it.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv to leave a lock file another user cannot remove";
    }
    ::chmod(workDir.c_str(), 0755);
    const std::string device = workDir + "/lp";
    // A plain file stands in for the device: it can be opened and locked with flock, and what
    // parcon writes can be read back.
    std::ofstream(device) << "";
    // The shell opens errorFile after the switch of user, so the file must exist and belong to
    // that user beforehand.
    std::ofstream(errorFile) << "";
    ASSERT_EQ(::chown(device.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(errorFile.c_str(), kNobody, kNobody), 0);
    const std::string lockFile = ports::PortLock::LockFilePath(device);
    struct stat directory {};
    // In a sticky directory, a file can be removed only by its owner, the directory's owner or
    // root. Without that bit the removal might succeed and the case would not arise. Cutting the
    // path at its last slash gives the directory.
    if (lockFile.empty() ||
        ::stat(lockFile.substr(0, lockFile.rfind('/')).c_str(), &directory) != 0 ||
        (directory.st_mode & S_ISVTX) == 0) {
        GTEST_SKIP() << "the lock directory is not sticky";
    }
    const pid_t gone = GonePid();
    // The lock file names a process that has ended, then the program, one to a line. Root writes
    // it, so root owns it.
    std::ofstream(lockFile) << gone << "\nparcon\n";

    // setpriv changes user and group and drops the extra groups before the shell starts, so the
    // redirection and parcon both run without root's rights.
    const std::vector<std::string> argv = {"/usr/bin/setpriv",
                                           "--reuid=65534",
                                           "--regid=65534",
                                           "--clear-groups",
                                           "/bin/sh",
                                           "-c",
                                           "exec \"$0\" 2>" + errorFile,
                                           PARCON_PATH};
    const ToolResult free = RunTool(argv, {"ZARVO_LPT1=" + device, "XDG_CONFIG_HOME=" + configHome},
                                    "2\n1\n1\nok\n99\n", workDir);
    EXPECT_EQ(free.output.find("Could not open"), std::string::npos) << free.output;
    // The text arrived although the stale lock file was still in place.
    EXPECT_EQ(ReadFile(device), "ok");
    // The tool tells why it could not remove the file and that it goes on, relying on the flock.
    EXPECT_EQ(Errors(), "parcon: port: stale lock file " + lockFile + " (its process " +
                            std::to_string(gone) +
                            " is gone) cannot be removed: Operation not permitted; the port is "
                            "used while nobody holds the device's flock\n");

    // The lock file is unchanged; the one difference from the run before is that this process now
    // holds the device's flock. This time the open must be refused.
    const int holder = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const ToolResult held = RunTool(argv, {"ZARVO_LPT1=" + device, "XDG_CONFIG_HOME=" + configHome},
                                    "2\n1\n1\nno\n99\n", workDir);
    EXPECT_NE(held.output.find("Could not open LPT1:\n"), std::string::npos) << held.output;
    ::close(holder);
    // Removed here with root's rights, since the tool's user could not do it.
    fs::remove(lockFile);
}

// A device of group dialout that this user is not in: the listing and the failed open both
// name the group and the command that lets the user in.
TEST_F(FieldUseTest, ARefusedDeviceNamesItsGroupAndTheFix) {
    // Null if the system has no such group. The result lies in storage that a later lookup may
    // overwrite, so the group id is used soon after.
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || dialout == nullptr) {
        GTEST_SKIP() << "needs root, setpriv and a group dialout to run as a user outside it";
    }
    ::chmod(workDir.c_str(), 0755);
    ::chmod(configHome.c_str(), 0755);
    const std::string device = workDir + "/ttyUSB0";
    std::ofstream(device) << "";
    // With owner root, group dialout and mode 0660, a user outside the group has no access at all.
    // A plain file is enough, because the permission check comes before any use as a serial port.
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    ::chmod(device.c_str(), 0660);
    std::ofstream(errorFile) << "";
    ASSERT_EQ(::chown(errorFile.c_str(), 65534, 65534), 0);
    // Unlike RunWithArgs, this pastes the arguments into the script, where the shell splits them
    // at spaces; an empty string adds none.
    const auto asNobody = [&](const std::string& arguments, std::string_view input) {
        const std::vector<std::string> argv = {"/usr/bin/setpriv",
                                               "--reuid=65534",
                                               "--regid=65534",
                                               "--clear-groups",
                                               "/bin/sh",
                                               "-c",
                                               "exec \"$0\" " + arguments + " 2>" + errorFile,
                                               SERCON_PATH};
        return RunTool(argv, {"ZARVO_COM1=" + device, "XDG_CONFIG_HOME=" + configHome}, input,
                       workDir);
    };
    // Shared by both messages. $USER is meant literally: the user's own shell fills it in when the
    // command is typed.
    const std::string fix = "sudo usermod -aG dialout $USER";

    const ToolResult listing = asNobody("--list-ports", "");
    // The listing names the source of the mapping and puts the command in brackets after the
    // group.
    EXPECT_NE(listing.output.find("  COM1:  " + device +
                                  "  (ZARVO_COM1)  no access: group "
                                  "dialout (" +
                                  fix + ")\n"),
              std::string::npos)
        << listing.output;

    const ToolResult open = asNobody("", "1\n1\n99\n");
    // Standard output keeps the usual two lines of a refused port; the group and the command go to
    // standard error alone.
    EXPECT_EQ(open.output,
              kSerconBanner + kFunctionMenu + kSerconPortMenu + kCom1Refused + kFunctionMenu);
    EXPECT_EQ(Errors(), "COM1: cannot open " + device +
                            ": Permission denied; the device belongs to group dialout: " + fix +
                            ", then log in again\n");
}

} // namespace
} // namespace zarvo::testing
