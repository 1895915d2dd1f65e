// zarvo-virtual-printer serial as users and scripts run it, and the command line of every face.
#include "port_tool_fixture.h"

#include <csignal>
#include <cstring>
#include <sys/stat.h>

namespace zarvo::testing {
namespace {

// Command builds the command line, Env names the file that takes the standard error, and Slurp
// reads that file or a record back. The tests read them after RunTool or Finish has returned, when
// the program has ended and its report is written.
class VirtualPrinterProgramTest : public PortToolTest {
protected:
    // Runs the printer with its standard error sent to a file of the test.
    std::vector<std::string> Command(const std::vector<std::string>& args) {
        // The word after the script becomes $0 and the later ones "$@", so an argument such as
        // <S1>=06419C reaches the printer as one word, untouched by the shell. With exec the
        // printer takes over the shell's process: Pid() is then the printer's and a signal sent
        // there reaches it. The redirection empties the file at each start, so a test that runs
        // several commands reads only the last one's messages.
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRFILE\"",
                                         VIRTUAL_PRINTER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    // The shell line of Command expands ERRFILE, so a test that passes its own settings has to
    // include this one too.
    std::vector<std::string> Env() const { return {"ERRFILE=" + ErrPath()}; }
    std::string ErrPath() const { return workDir + "/stderr"; }
    // Reads in binary, so the bytes compare exactly. A file that cannot be opened gives an empty
    // string.
    std::string Slurp(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The input walks sercon's menus: 2, 1, 1 lead to the text prompt, <S1> is sent, 1, 1 read the
// port, and 99 ends the tool. The reply is the three bytes given to --reply, 06 41 9C.
TEST_F(VirtualPrinterProgramTest, RunsSerconOnItsPortAndReportsWhatItReceived) {
    const std::string record = workDir + "/received";
    const ToolResult result = RunTool(
        Command({"serial", "--reply", "<S1>=06419C", "--record", record, "--", SERCON_PATH}), Env(),
        "2\n1\n1\n<S1>\n1\n1\n99\n", workDir);
    EXPECT_EQ(result.status, 0);
    // The whole output is compared, so a line of the printer's own on standard output would fail
    // here; its report belongs on standard error.
    EXPECT_EQ(result.output, kSerconBanner + kFunctionMenu + kSerconPortMenu + kWriteMenu +
                                 kEnterText + kFunctionMenu + kSerconPortMenu +
                                 ReplyListing({0x06, 0x41, 0x9C}) + kFunctionMenu);
    EXPECT_EQ(Slurp(record), "<S1>");
    EXPECT_EQ(Slurp(ErrPath()), "virtual printer received 4 byte(s): <S1>\n");
}

// No --reply is given, so the answers are the printer's own: 17 to <S1> and 6 to <p>. The input
// reads the port after each request, which gives each answer a listing of its own.
TEST_F(VirtualPrinterProgramTest, AnswersTheStatusRequestAndTheFormFeedByItself) {
    const ToolResult result = RunTool(Command({"serial", "--", SERCON_PATH}), Env(),
                                      "2\n1\n1\n<S1>\n1\n1\n2\n1\n1\n<p>\n1\n1\n99\n", workDir);
    EXPECT_NE(result.output.find(ReplyListing({17})), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(ReplyListing({6})), std::string::npos) << result.output;
}

// The script prints ok only if ZARVO_COM3 names a character device and ZARVO_COM1 is empty.
// ZARVO_COM1 is set empty here so that a value in the tester's own environment cannot spoil the
// check. The exit 7 follows a semicolon and runs whatever the checks gave, so the output tells of
// the variables and the status of the passing on.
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
    // A shell that cannot find a command also ends with 127, so the status alone would not show
    // that the printer itself ran. The message with its name, and the report of 0 bytes after it,
    // do.
    EXPECT_EQ(result.status, 127);
    EXPECT_EQ(Slurp(ErrPath()), "zarvo-virtual-printer: cannot run /nonexistent/zarvo-program: "
                                "No such file or directory\n"
                                "virtual printer received 0 byte(s)\n");
}

TEST_F(VirtualPrinterProgramTest, AloneItPrintsThePortSettingAndServesUntilTerminated) {
    const std::string record = workDir + "/received";
    // ToolProcess rather than RunTool, because the printer has to go on serving while a second
    // tool uses its port.
    ToolProcess printerProgram(Command({"serial", "--greeting", "4849", "--record", record}), Env(),
                               workDir);
    // Waiting for the newline makes sure the whole setting line is there before it is cut up
    // below.
    ASSERT_TRUE(printerProgram.WaitForOutput("\n", kShort));
    const std::string line = printerProgram.Output();
    ASSERT_TRUE(line.starts_with("ZARVO_COM1=/dev/")) << line;
    // "ZARVO_COM1=" is 11 characters and the newline one more, hence the 12. For
    // "ZARVO_COM1=/dev/pts/3\n", 22 characters long, this keeps the 10 of /dev/pts/3.
    const std::string device = line.substr(11, line.size() - 12);
    struct stat info {};
    EXPECT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // The greeting waits in the port until the tool reads it.
    const ToolResult tool =
        RunTool({SERCON_PATH}, {"ZARVO_COM1=" + device}, "1\n1\n2\n1\n1\nhi there\n99\n");
    // The input reads the port first (1, 1) and writes only afterwards, so what is listed is the
    // greeting, 48 49 in hex, and no answer to the text.
    EXPECT_NE(tool.output.find(ReplyListing({'H', 'I'})), std::string::npos) << tool.output;

    ::kill(printerProgram.Pid(), SIGTERM);
    // Finish gives -1 for a process that died of a signal, so 0 means the printer caught SIGTERM
    // and ended in its own way. It also waits for that end, after which the record and the report
    // can be read.
    EXPECT_EQ(printerProgram.Finish(), 0);
    EXPECT_EQ(Slurp(record), "hi there");
    // The 8 bytes are the text alone: the newline that ended the typed line is not sent.
    EXPECT_NE(Slurp(ErrPath()).find("virtual printer received 8 byte(s): hi there\n"),
              std::string::npos);
}

// A closed terminal (SIGHUP) ends the face as SIGTERM does: alone at once; with a program,
// the program is ended first and waited for, and the face ends with its status.
TEST_F(VirtualPrinterProgramTest, SigtermAndSighupEndItAndTheProgramItRuns) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        // Names the signal in a failure message, as both rounds run the same lines.
        SCOPED_TRACE(::strsignal(signal));
        ToolProcess alone(Command({"serial"}), Env(), workDir);
        // The first line shows that the printer is up. A signal sent sooner could still meet the
        // shell before its exec and end that instead.
        ASSERT_TRUE(alone.WaitForOutput("\n", kShort));
        ::kill(alone.Pid(), signal);
        EXPECT_EQ(alone.Finish(), 0);
        EXPECT_NE(Slurp(ErrPath()).find("virtual printer received 0 byte(s)\n"), std::string::npos);

        // The shell prints its process number and then becomes sleep by exec, which keeps the
        // number, so the one read below is that of the running program. The 60 seconds are longer
        // than the 20 that Finish waits: a face that just let the program run out would be killed
        // and give -1.
        ToolProcess face(Command({"serial", "--", "/bin/sh", "-c", "echo $$; exec sleep 60"}),
                         Env(), workDir);
        ASSERT_TRUE(face.WaitForOutput("\n", kShort));
        const pid_t program = std::stoi(face.Output());
        ::kill(face.Pid(), signal);
        // The status is 143 (128 + 15) in both rounds: the program is ended with SIGTERM even when
        // the face itself got SIGHUP.
        EXPECT_EQ(face.Finish(), 128 + SIGTERM);
        // Signal 0 sends nothing and only asks whether the process exists. An ended child that
        // nobody has waited for still exists in this sense, so a failure of kill shows that the
        // program was waited for as well.
        EXPECT_NE(::kill(program, 0), 0) << "the program runs on";
    }
}

// Each face reads its own table: the options it has, the model's options among them, and
// the one message of each mistake, with exit status 2 before anything is set up.
TEST_F(VirtualPrinterProgramTest, EachFaceRefusesABadCommandLineWithItsReason) {
    // why is the text between the program's name and the hint to --help; the loop below builds the
    // whole message around it.
    struct Case {
        std::string face;
        std::vector<std::string> args;
        std::string why;
    };
    // Several values lie just past a limit: 600001 after 600000, 201 after 200, 0x10000 after
    // ffff. Others, such as 123 and 484, have an odd number of hex digits and so make no whole
    // bytes. A row must hold one mistake only, as one message is expected; that is why the usb
    // rows about a bad option also name a program, which that face demands.
    const Case cases[] = {
        {"serial", {"--bogus"}, "unknown option '--bogus'"},
        {"serial", {"--record"}, "option '--record' needs a value"},
        {"serial", {"sercon"}, "unexpected argument 'sercon' (a program to run comes after --)"},
        {"serial", {"--"}, "no program after --"},
        {"serial", {"--reply", "<S1>=XYZ"}, "bad --reply <S1>=XYZ (TAG=HEX, e.g. \"<S1>=11\")"},
        {"serial", {"--reply", "<S1>=123"}, "bad --reply <S1>=123 (TAG=HEX, e.g. \"<S1>=11\")"},
        {"serial", {"--reply", "=06"}, "bad --reply =06 (TAG=HEX, e.g. \"<S1>=11\")"},
        {"serial", {"--delay", "600001"}, "--delay takes milliseconds 0..600000, not 600001"},
        {"serial", {"--delay", "5ms"}, "--delay takes milliseconds 0..600000, not 5ms"},
        {"serial", {"--greeting", "484"}, "bad --greeting 484 (hex bytes, e.g. 4849)"},
        {"serial", {"--line", "9600,X,8"}, "bad --line 9600,X,8 (e.g. 19200,O,7)"},
        {"serial", {"--as", "COM"}, "--as COM is no port the tools read (COM1..COM3, LPT1..LPT4)"},
        {"serial", {"--paper", "wet"}, "--paper takes ready, out or jam, not wet"},
        {"serial",
         {"--link", "/tmp/x", "--control", "/tmp/x"},
         "--link and --control name the same path /tmp/x"},
        {"usb",
         {"--printers", "201", "--", "true"},
         "--printers takes a number from 0 to 200, not 201"},
        {"usb",
         {"--printers", "two", "--", "true"},
         "--printers takes a number from 0 to 200, not two"},
        {"usb",
         {"--product", "0x10000", "--", "true"},
         "--product takes a hexadecimal number 0..ffff, not 0x10000"},
        {"usb",
         {"--vendor", "xyz", "--", "true"},
         "--vendor takes a hexadecimal number 0..ffff, not xyz"},
        {"usb", {"--paper", "wet", "--", "true"}, "--paper takes ready, out or jam, not wet"},
        {"usb", {"--printers", "1"}, "no program given after --"},
        {"usb", {"--printers", "1", "--"}, "no program given after --"},
        {"usb", {"--other-printer=yes", "--", "true"}, "option '--other-printer' takes no value"},
        {"usb", {"--delay", "5", "--", "true"}, "unknown option '--delay'"},
        {"gadget", {"--printer", "--bogus"}, "unknown option '--bogus'"},
        {"gadget", {"--printer", "--udc"}, "option '--udc' needs a value"},
        {"gadget",
         {"--printer", "usbcon"},
         "unexpected argument 'usbcon' (a program to run comes after --)"},
        {"gadget", {"--udc", "x"}, "give --printer, --serial or both"},
        {"gadget", {"--serial", "--line", "19200,O,9"}, "bad --line 19200,O,9 (e.g. 19200,O,7)"},
        {"gadget",
         {"--printer", "--vendor", "12345"},
         "--vendor takes a hexadecimal number 0..ffff, not 12345"},
        {"gadget",
         {"--printer", "--reply", "<S1>"},
         "bad --reply <S1> (TAG=HEX, e.g. \"<S1>=11\")"},
        {"gadget", {"--printer", "--greeting", "41"}, "unknown option '--greeting'"},
        {"tap", {}, "give --device DEVICE (serial) or --usb SERIAL, one of them"},
        {"tap",
         {"--device", "/dev/ttyUSB0", "--usb", "ZV00123401"},
         "give --device DEVICE (serial) or --usb SERIAL, one of them"},
        {"tap",
         {"--usb", "ZV00123401", "--link", "/tmp/printer"},
         "--as and --link are for a serial device; a USB printer is watched where it is"},
        {"tap",
         {"--device", "/dev/ttyUSB0", "--pcap", "/tmp/capture"},
         "--pcap is for --usb; a serial tap writes its transcript only"},
        {"tap",
         {"--device", "/dev/ttyUSB0", "--line", "9600,N,9"},
         "bad --line 9600,N,9 (e.g. 19200,O,7)"},
        {"tap",
         {"--device", "/dev/ttyUSB0", "--as", "COM4"},
         "--as COM4 is no port the tools read (COM1..COM3, LPT1..LPT4)"},
        {"tap", {"--device", "/dev/ttyUSB0", "--"}, "no program after --"},
        {"tap", {"--device", "/dev/ttyUSB0", "--replay", "x"}, "unknown option '--replay'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The face goes before its options, the order in which the program takes them.
        args.insert(args.begin(), c.face);
        const ToolResult result = RunTool(Command(args), Env(), "", workDir);
        const std::string program = "zarvo-virtual-printer " + c.face;
        EXPECT_EQ(result.status, 2) << c.why;
        // Compared whole, so a second message or a report of received bytes would fail the row.
        EXPECT_EQ(Slurp(ErrPath()), program + ": " + c.why + "\nTry '" + program +
                                        " --help' for more information.\n");
        // A serial face that went on to serve would print its ZARVO_COM1= line here.
        EXPECT_EQ(result.output, "") << c.why;
    }
}

TEST_F(VirtualPrinterProgramTest, EachFacesHelpListsItsOptions) {
    struct Case {
        std::string face;
        std::vector<std::string> options;
    };
    // A new option of a face needs its line here to be covered: the test looks for each listed
    // text and does not notice others in the help.
    for (const Case& c : {
             Case{"serial",
                  {"[-- PROGRAM ARGS...]", "--as PORT", "--reply TAG=HEX", "--delay MS",
                   "--greeting HEX", "--record FILE", "--line B,P,BITS", "--paper STATE",
                   "--link PATH", "--control FIFO", "--replay TRANSCRIPT", "Control commands",
                   "ZARVO_COM1"}},
             Case{"usb",
                  {"-- PROGRAM [ARGS...]", "--printers N", "--serial TEXT", "--product HEX",
                   "--vendor HEX", "--other-printer", "--paper STATE", "--replay TRANSCRIPT",
                   "ZARVO_VIRTUAL_USB_CONTROL"}},
             Case{"tap",
                  {"[-- PROGRAM ARGS...]", "--device DEVICE", "--usb SERIAL", "--as PORT",
                   "--link PATH", "--transcript FILE", "--json", "--pcap FILE", "--line B,P,BITS",
                   "docs/transcript.md"}},
             Case{"gadget",
                  {"[-- PROGRAM ARGS...]", "--printer", "--serial", "--udc NAME", "--line B,P,BITS",
                   "--control FIFO", "--serial-number TEXT", "--reply TAG=HEX",
                   "--replay TRANSCRIPT", "Control commands"}},
         }) {
        // --help wins over the rest, so no face starts.
        const ToolResult result =
            RunTool(Command({c.face, "--bogus", "--help"}), Env(), "", workDir);
        EXPECT_EQ(result.status, 0) << c.face;
        // rfind with position 0 can match only at the very start, so this checks that the output
        // begins with the usage line.
        EXPECT_EQ(result.output.rfind("Usage: zarvo-virtual-printer " + c.face + " [OPTION]...", 0),
                  0u)
            << result.output;
        for (const std::string& option : c.options) {
            EXPECT_NE(result.output.find(option), std::string::npos) << c.face << ": " << option;
        }
        EXPECT_NE(result.output.find("See the manual page zarvo-virtual-printer(1)."),
                  std::string::npos);
        // The unknown option stands before --help and still brings no message.
        EXPECT_EQ(Slurp(ErrPath()), "");
    }
}

TEST_F(VirtualPrinterProgramTest, TakesOnlyThePortsTheToolsRead) {
    // COM0 lies just below the range, COM4 and LPT5 just above it.
    for (const char* port : {"COM4", "COM0", "LPT5", "COM9", "LPT9"}) {
        const ToolResult result =
            RunTool(Command({"serial", "--as", port, "--", "/bin/true"}), Env(), "", workDir);
        EXPECT_EQ(result.status, 2) << port;
        EXPECT_NE(Slurp(ErrPath()).find(std::string("--as ") + port +
                                        " is no port the tools read (COM1..COM3, LPT1..LPT4)"),
                  std::string::npos)
            << Slurp(ErrPath());
    }
    // A port may be written in small letters and with a colon: lpt4: sets ZARVO_LPT4. The
    // program's status is passed on, so 0 means that the variable names a character device.
    const ToolResult lpt4 = RunTool(
        Command({"serial", "--as", "lpt4:", "--", "/bin/sh", "-c", "test -c \"$ZARVO_LPT4\""}),
        Env(), "", workDir);
    EXPECT_EQ(lpt4.status, 0);
}

TEST_F(VirtualPrinterProgramTest, VersionComesFirstAndAlone) {
    const ToolResult result = RunTool(Command({"--version"}), Env(), "", workDir);
    EXPECT_EQ(result.status, 0);
    // ZARVO_PROJECT_VERSION is joined to the literals on both sides by the compiler, so the build
    // has to define it as a quoted string.
    EXPECT_EQ(result.output,
              "zarvo-virtual-printer (Zarvo printer kit) " ZARVO_PROJECT_VERSION "\n");
    const ToolResult help = RunTool(Command({"--help"}), Env(), "", workDir);
    EXPECT_EQ(help.status, 0);
    // The general usage names FACE after the options, where the help of one face has that face's
    // name before them.
    EXPECT_EQ(help.output.rfind("Usage: zarvo-virtual-printer [OPTION]... FACE ", 0), 0u)
        << help.output;
    for (const char* part : {"serial", "usb", "gadget", "tap", "--version", "ZARVO_COM1",
                             "zarvo-virtual-printer(1)"}) {
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    }
}

TEST_F(VirtualPrinterProgramTest, ACommandLineWithoutAKnownFaceSaysWhyAndEndsWith2) {
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    // The first row has no arguments at all: "$@" then expands to nothing, not to an empty word,
    // and the printer starts with its name alone.
    const Case cases[] = {
        {{}, "no face given"},
        {{"printer", "--", "true"}, "no face named printer"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--help=x"}, "option '--help' takes no value"},
    };
    for (const Case& c : cases) {
        const ToolResult result = RunTool(Command(c.args), Env(), "", workDir);
        EXPECT_EQ(result.status, 2) << c.why;
        // No face has been recognised, so both the prefix and the hint name the program alone,
        // unlike the messages of a face.
        EXPECT_EQ(Slurp(ErrPath()), "zarvo-virtual-printer: " + c.why +
                                        "\nTry 'zarvo-virtual-printer --help' for more "
                                        "information.\n");
        EXPECT_EQ(result.output, "") << c.why;
    }
}

} // namespace
} // namespace zarvo::testing
