// zarvo-virtual-printer tap between a program and a printer, all on pseudo-terminals: the
// serial face stands for the real printer at a link of the test's, and sercon (or a shell
// with stty) is the program. What each side gets, the transcript, the lock on the device,
// and a recorded session replayed.
#include "port_tool_fixture.h"
#include "serial_printer_process.h"
#include "zarvo/ports/port_lock.h"

#include <fcntl.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace zarvo::testing {
namespace {

// A write pass of "<S1>" and one of the test ticket, each followed by a read.
const std::string kSession = "2\n1\n1\n<S1>\n1\n1\n2\n1\n3\n1\n1\n99\n";

class TapTest : public PortToolTest {
protected:
    void SetUp() override {
        PortToolTest::SetUp();
        device = workDir + "/printer";
        transcript = workDir + "/transcript";
        record = workDir + "/received";
    }

    // The printer behind the tap: the serial face at the device's link.
    std::unique_ptr<SerialPrinterProcess> StartPrinter(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--record", record});
        return std::make_unique<SerialPrinterProcess>(device, workDir + "/control", options,
                                                      workDir);
    }

    // The tap, its standard error to a file of the test.
    std::vector<std::string> Tap(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRFILE\"",
                                         VIRTUAL_PRINTER_PATH, "tap"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    std::vector<std::string> TapEnv() const { return {"ERRFILE=" + workDir + "/stderr"}; }
    std::string TapErrors() const { return Slurp(workDir + "/stderr"); }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Every byte of the transcript's bursts of one direction (">" or "<"), in order.
    static std::string BytesOf(const std::string& transcriptText, const std::string& mark) {
        std::string bytes;
        for (const std::string& line : Lines(transcriptText)) {
            std::istringstream fields(line);
            std::string time, dir, count, hex;
            fields >> time >> dir >> count >> hex;
            for (std::size_t i = 0; dir == mark && i + 1 < hex.size(); i += 2) {
                bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            }
        }
        return bytes;
    }
    // The index of the first transcript line holding text, or -1.
    static long LineWith(const std::vector<std::string>& lines, const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    // kSession through the tap, sercon given `serconArgs`, at a printer started with
    // `printerOptions` that answers the test ticket with 06 41 9C: sercon's session and the bytes
    // the printer gets are those of `direct`, the same session straight at the printer, which
    // got `sent`. The transcript holds both ways' bytes (sercon's X-On, then the answer) and
    // begins at the tap's 9600 baud. Returns the transcript.
    std::string ExpectTappedAsDirect(const std::vector<std::string>& printerOptions,
                                     const std::vector<std::string>& serconArgs,
                                     const ToolResult& direct, const std::string& sent) {
        auto behind = StartPrinter(printerOptions);
        std::vector<std::string> args = {"--device", device, "--transcript",
                                         transcript, "--",   SERCON_PATH};
        args.insert(args.end(), serconArgs.begin(), serconArgs.end());
        const ToolResult tapped = RunTool(Tap(args), TapEnv(), kSession, workDir);
        EXPECT_EQ(tapped.status, 0) << TapErrors();
        EXPECT_EQ(tapped.output, direct.output);
        EXPECT_EQ(behind->End(), 0);
        EXPECT_EQ(Slurp(record), sent);

        const std::string written = Slurp(transcript);
        EXPECT_EQ(BytesOf(written, ">"), sent);
        EXPECT_EQ(BytesOf(written, "<"), "\x11\x06\x41\x9C");
        const std::vector<std::string> lines = Lines(written);
        EXPECT_TRUE(!lines.empty() &&
                    lines[0].find(" = line 9600,N,8 flow none") != std::string::npos)
            << written;
        return written;
    }

    std::string device;
    std::string transcript;
    std::string record;
};

TEST_F(TapTest, EveryBytePassesUnchangedBothWaysAndIsWrittenDown) {
    // The same session straight at a printer, for what each side should get.
    printer.model.SetReply("<p>", {0x06, 0x41, 0x9C});
    const ToolResult direct = Run(Tool::Sercon, kSession);
    const std::string sent = Received();

    const std::string written = ExpectTappedAsDirect({"--reply", "<p>=06419C"}, {}, direct, sent);
    const std::vector<std::string> lines = Lines(written);
    EXPECT_GE(LineWith(lines, "> 4 3c53313e \"<S1>\""), 0) << written;
    EXPECT_GE(LineWith(lines, "< 1 11 \"\\x11\" 17 X-On"), 0) << written;
    EXPECT_GE(LineWith(lines, "< 3 06419c \"\\x06A\\x9c\" 6 Ticket ACK"), 0) << written;
    EXPECT_EQ(TapErrors(), "");
}

// sercon set to 19200 baud at a printer of 19200 behind a tap that starts at 9600: the printer
// hears sercon only once its speed is on the device, and the session is the one straight at
// the printer, byte for byte both ways.
TEST_F(TapTest, SerconsSpeedReachesTheDeviceAndItsSessionPassesUnchanged) {
    const std::vector<std::string> printerLine = {"--line", "19200,N,8", "--reply", "<p>=06419C"};
    std::string sent;
    ToolResult direct;
    {
        auto straight = StartPrinter(printerLine);
        direct = RunTool({SERCON_PATH, "--line", "19200,N,8"}, {"ZARVO_COM1=" + device}, kSession,
                         workDir);
        EXPECT_EQ(straight->End(), 0);
        sent = Slurp(record);
    }
    ASSERT_NE(direct.output.find(ReplyListing({0x11})), std::string::npos) << direct.output;

    const std::string written =
        ExpectTappedAsDirect(printerLine, {"--line", "19200,N,8"}, direct, sent);
    const std::vector<std::string> lines = Lines(written);
    const long change = LineWith(lines, " = line 19200,N,8 flow none");
    EXPECT_GT(change, 0) << written;
    EXPECT_GT(LineWith(lines, "\"<S1>\""), change) << written;
    EXPECT_EQ(TapErrors(), "");
}

// The printer hears a program only at its own speed, so its answer shows that the program's
// speed reached the device.
TEST_F(TapTest, TheProgramsSpeedIsCarriedOntoTheDevice) {
    const std::string ask = " && printf '<S1>' >&3 && timeout 5 dd bs=1 count=1 status=none <&3 |"
                            " od -An -tx1";
    const struct {
        const char* what;
        const char* printerLine;
        std::string script;
        const char* change; // the transcript's line for the change
    } cases[] = {
        // Switched with "<br...>" at 9600 baud, the printer is waited for, as the serial
        // testers wait, and the program goes on at 19200: both speeds reach the device in turn.
        {"a <br...>, then the new speed", "9600,N,8",
         "stty -F \"$ZARVO_COM1\" 9600 raw -echo && exec 3<>\"$ZARVO_COM1\" &&"
         " printf '<br19200,N,8>' >&3 && sleep 0.3 && stty -F \"$ZARVO_COM1\" 19200" +
             ask,
         " = line 19200,N,8 flow none"},
        // A program that clears EXTPROC with its own settings is still heard the next time
        // (the tap sets it again at once, so stty, reading its settings back, finds it set
        // and says it could not do all it was asked).
        {"EXTPROC cleared", "19200,N,8",
         "stty -F \"$ZARVO_COM1\" raw -echo -extproc 2>/dev/null;"
         " stty -F \"$ZARVO_COM1\" 19200 cstopb && exec 3<>\"$ZARVO_COM1\"" +
             ask,
         " = line 19200,N,8,2 flow none"},
    };
    for (const auto& c : cases) {
        auto behind = StartPrinter({"--line", c.printerLine});
        const ToolResult result = RunTool(
            Tap({"--device", device, "--transcript", transcript, "--", "/bin/sh", "-c", c.script}),
            TapEnv(), "", workDir);
        EXPECT_EQ(result.status, 0) << c.what << ": " << TapErrors();
        EXPECT_EQ(result.output, " 11\n") << c.what << ": " << Slurp(transcript);
        EXPECT_EQ(behind->End(), 0);
        const std::vector<std::string> lines = Lines(Slurp(transcript));
        EXPECT_GT(LineWith(lines, "\"<S1>\""), LineWith(lines, c.change)) << Slurp(transcript);
        EXPECT_GE(LineWith(lines, c.change), 0) << c.what;
    }
}

TEST_F(TapTest, TheDeviceIsHeldAsAToolHoldsAPortAndAHeldOneIsRefused) {
    auto behind = StartPrinter();
    // A second tool, sent straight at the device while the tap runs, cannot open it.
    const ToolResult other = RunTool(Tap({"--device", device, "--", "/bin/sh", "-c",
                                          "ZARVO_COM1=\"$0\" exec \"$1\"", device, SERCON_PATH}),
                                     TapEnv(), "2\n1\n1\n<S1>\n99\n", workDir);
    EXPECT_EQ(other.status, 0) << TapErrors();
    EXPECT_NE(other.output.find("Could not open COM1:"), std::string::npos) << other.output;

    ports::PortLock held;
    ASSERT_TRUE(held.TakeLockFile(device));
    const ToolResult refused =
        RunTool(Tap({"--device", device, "--", "/bin/true"}), TapEnv(), "", workDir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(TapErrors().rfind("zarvo-virtual-printer tap: cannot lock " + device + ": ", 0), 0u)
        << TapErrors();
    EXPECT_NE(TapErrors().find(std::to_string(::getpid())), std::string::npos) << TapErrors();
    EXPECT_EQ(behind->End(), 0);
}

TEST_F(TapTest, ADeviceOrATranscriptThatCannotBeHadIsToldAndNothingRuns) {
    const struct {
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {{"--device", workDir + "/none"},
         "cannot open " + workDir + "/none: No such file or directory"},
        {{"--device", "/dev/null"}, "cannot configure /dev/null: Inappropriate ioctl for device"},
        {{"--device", device, "--transcript", workDir + "/no/such/folder"},
         "cannot write " + workDir + "/no/such/folder: No such file or directory"},
    };
    auto behind = StartPrinter();
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--", "/bin/sh", "-c", "echo ran"});
        const ToolResult result = RunTool(Tap(args), TapEnv(), "", workDir);
        EXPECT_EQ(result.status, 1) << c.why;
        EXPECT_EQ(result.output, "") << c.why;
        EXPECT_EQ(TapErrors(), "zarvo-virtual-printer tap: " + c.why + "\n");
    }
    EXPECT_EQ(behind->End(), 0);
}

TEST_F(TapTest, WhenTheDeviceGoesTheProgramsPortGoesToo) {
    auto behind = StartPrinter();
    const std::string link = workDir + "/tapped";
    ToolProcess tap(
        Tap({"--device", device, "--link", link, "--transcript", transcript, "--", "/bin/sh", "-c",
             "exec 3<>\"$ZARVO_COM1\"; echo open; cat <&3; echo gone"}),
        TapEnv(), workDir);
    ASSERT_TRUE(tap.WaitForOutput("open\n", kShort)) << TapErrors();
    EXPECT_EQ(behind->Tell("unplug"), "done");
    EXPECT_TRUE(tap.WaitForOutput("gone\n", kShort)) << TapErrors();
    EXPECT_EQ(tap.Finish(), 0);
    EXPECT_NE(TapErrors().find("zarvo-virtual-printer tap: the device " + device + " went away"),
              std::string::npos)
        << TapErrors();
    struct stat info {};
    EXPECT_NE(::lstat(link.c_str(), &info), 0) << "the link goes with the port";
    EXPECT_EQ(behind->End(), 0);
}

// Written down in either form, a session played back answers sercon as the printer did.
TEST_F(TapTest, ARecordedSessionReplayedAnswersTheProgramAsThePrinterDid) {
    for (const bool json : {false, true}) {
        auto behind =
            StartPrinter({"--reply", "<p>=06419C", "--reply", "<S1>=1011", "--delay", "30"});
        std::vector<std::string> tap = {"--device", device, "--transcript", transcript};
        if (json) {
            tap.push_back("--json");
        }
        tap.insert(tap.end(), {"--", SERCON_PATH});
        const ToolResult recorded = RunTool(Tap(tap), TapEnv(), kSession, workDir);
        ASSERT_EQ(recorded.status, 0) << TapErrors();
        EXPECT_EQ(behind->End(), 0);
        ASSERT_EQ(Slurp(transcript).starts_with("{"), json) << Slurp(transcript);

        const std::string errors = workDir + "/replay-errors";
        const ToolResult replayed =
            RunTool({"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors, VIRTUAL_PRINTER_PATH,
                     "serial", "--replay", transcript, "--", SERCON_PATH},
                    {}, kSession, workDir);
        EXPECT_EQ(replayed.status, 0) << json;
        EXPECT_EQ(replayed.output, recorded.output) << json;
        EXPECT_EQ(Slurp(errors).find("replay:"), std::string::npos) << Slurp(errors);
    }
}

TEST_F(TapTest, AReplayTellsWhereTheProgramPartsFromTheRecord) {
    auto behind = StartPrinter();
    ASSERT_EQ(RunTool(Tap({"--device", device, "--transcript", transcript, "--", SERCON_PATH}),
                      TapEnv(), "2\n1\n1\n<S1>\n1\n1\n99\n", workDir)
                  .status,
              0);
    EXPECT_EQ(behind->End(), 0);
    const std::string errors = workDir + "/replay-errors";
    const std::vector<std::string> replay = {"/bin/sh",
                                             "-c",
                                             "exec \"$@\" 2>\"$0\"",
                                             errors,
                                             VIRTUAL_PRINTER_PATH,
                                             "serial",
                                             "--replay",
                                             transcript,
                                             "--",
                                             SERCON_PATH};
    const ToolResult parted = RunTool(replay, {}, "2\n1\n1\n<S2>\n1\n1\n99\n", workDir);
    EXPECT_NE(parted.output.find("Nothing was read from port COM1:"), std::string::npos);
    const int line = 2; // the first is the line settings
    EXPECT_NE(Slurp(errors).find("zarvo-virtual-printer: replay: byte 3 of the program, 0x32, "
                                 "parts from the record (byte 3 of line " +
                                 std::to_string(line) + " of " + transcript + " has 0x31 there)\n"),
              std::string::npos)
        << Slurp(errors);

    const ToolResult missing =
        RunTool({"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors, VIRTUAL_PRINTER_PATH, "serial",
                 "--replay", workDir + "/none", "--", "/bin/true"},
                {}, "", workDir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(Slurp(errors), "zarvo-virtual-printer: cannot read " + workDir +
                                 "/none: No such file or directory\n");

    const ToolResult stopped = RunTool(replay, {}, "99\n", workDir);
    EXPECT_NE(Slurp(errors).find("zarvo-virtual-printer: replay: the program sent 0 of the 4 "
                                 "byte(s) of the record " +
                                 transcript + "; 1 answer(s) of it were not given\n"),
              std::string::npos)
        << Slurp(errors);
}

// The USB tap finds its printer by the serial-number string among the Zarvo printers the
// device database has (here the usb face's emulated bus), and names those it has when none
// matches, before it captures anything.
TEST(TapUsbTest, APrinterThatIsNotAttachedIsToldWithThoseThatAre) {
    const struct {
        std::vector<std::string> printers; // the usb face's options
        std::string attached;
    } cases[] = {
        {{"--printers", "0"}, "(none is attached)"},
        {{"--printers", "1"}, "(attached: ZV00123401)"},
        {{"--printers", "2", "--serial", "SITE-7", "--other-printer"},
         "(attached: SITE-7, ZV00123402)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {VIRTUAL_PRINTER_PATH, "usb"};
        argv.insert(argv.end(), c.printers.begin(), c.printers.end());
        argv.insert(argv.end(), {"--", "/bin/sh", "-c", "exec \"$0\" tap --usb ZV00999999 2>&1",
                                 VIRTUAL_PRINTER_PATH});
        const ToolResult result = RunTool(argv, {}, "");
        EXPECT_EQ(result.status, 1) << c.attached;
        EXPECT_EQ(result.output,
                  "zarvo-virtual-printer tap: no Zarvo USB printer has the serial number "
                  "ZV00999999 " +
                      c.attached + "\n");
    }
}

} // namespace
} // namespace zarvo::testing
