// zarvo's logic without devices: what a PRINTER names, what a printer's answer means for a
// script, the JSON, what send takes from its command line, and each command's exit status
// and words on a scripted printer.
#include "fake_devices.h"
#include "port_access.h"
#include "printer_name.h"
#include "printer_state.h"
#include "send_source.h"
#include "status_report.h"
#include "textfile.h"
#include "zarvo/common/test_ticket.h"
#include "zarvo_options.h"
#include "zarvo_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace zarvo::cli {
namespace {

using testing::FakeDevices;
using testing::RunZarvoWith;
using testing::ZarvoRun;

// One variable is set and the other cleared, so that COM2 shows a mapping and LPT1 its default
// device whatever the caller's environment holds.
TEST(PrinterNameTest, EachFormNamesItsKindAndDevice) {
    ::setenv("ZARVO_COM2", "/dev/ttyUSB7", 1);
    ::unsetenv("ZARVO_LPT1");
    // portName has its colon even where the given name had none, and is empty for a path or a USB
    // printer. The device is empty for USB, where a serial number may pick the printer.
    const struct {
        const char* given;
        PrinterKind kind;
        const char* portName;
        const char* device;
        const char* usbSerial;
    } cases[] = {
        {"COM2", PrinterKind::Serial, "COM2:", "/dev/ttyUSB7", ""},
        {"COM2:", PrinterKind::Serial, "COM2:", "/dev/ttyUSB7", ""},
        {"com2", PrinterKind::Serial, "COM2:", "/dev/ttyUSB7", ""}, // either case, as --port
        {"LPT1", PrinterKind::Parallel, "LPT1:", "/dev/lp0", ""},
        {"/dev/ttyUSB0", PrinterKind::Serial, "", "/dev/ttyUSB0", ""},
        {"/dev/pts/3", PrinterKind::Serial, "", "/dev/pts/3", ""},
        {"/dev/usb/lp0", PrinterKind::Parallel, "", "/dev/usb/lp0", ""},
        {"/dev/lp1", PrinterKind::Parallel, "", "/dev/lp1", ""},
        {"/dev/parport0", PrinterKind::Parallel, "", "/dev/parport0", ""},
        {"usb", PrinterKind::Usb, "", "", ""},
        {"usb:ZV00123401", PrinterKind::Usb, "", "", "ZV00123401"},
    };
    for (const auto& c : cases) {
        std::string problem;
        const std::optional<PrinterName> printer = ParsePrinterName(c.given, problem);
        ASSERT_TRUE(printer) << c.given << ": " << problem;
        // The text stays as it was typed: "com2" is kept here while portName becomes "COM2:".
        EXPECT_EQ(printer->text, c.given);
        EXPECT_EQ(printer->kind, c.kind) << c.given;
        EXPECT_EQ(printer->portName, c.portName) << c.given;
        EXPECT_EQ(printer->devicePath, c.device) << c.given;
        EXPECT_EQ(printer->usbSerial, c.usbSerial) << c.given;
    }
    ::unsetenv("ZARVO_COM2");
}

TEST(PrinterNameTest, AnythingElseIsRefusedWithTheFormsItCouldTake) {
    // Case is ignored for port names but not for "usb", and "usb:" with nothing after the colon is
    // refused rather than read as plain "usb".
    for (const char* wrong : {"COM4", "com4", "LPT5", "ttyS0", "", "usb:", "USB", "usb0"}) {
        std::string problem;
        EXPECT_FALSE(ParsePrinterName(wrong, problem)) << wrong;
        // An empty string is found in any text, so for the empty name the test looks for the
        // quotes around it instead.
        EXPECT_NE(problem.find(wrong[0] == '\0' ? "''" : wrong), std::string::npos) << problem;
    }
    std::string problem;
    ParsePrinterName("COM4", problem);
    EXPECT_EQ(problem, std::string("unknown printer 'COM4' (") + kPrinterForms + ")");
}

// The statuses rise with severity: 0 for ready, 1 for a printer that is busy, in use or low on
// ribbon, 2 for one that needs attention or is silent, 3 for one that cannot be reached.
TEST(PrinterStateTest, EachStateHasItsNameAndTheMonitoringExitStatus) {
    const struct {
        PrinterState state;
        const char* name;
        int exit;
    } cases[] = {
        {PrinterState::Ready, "ready", 0},
        {PrinterState::Busy, "busy", 1},
        {PrinterState::RibbonLow, "ribbon-low", 1},
        {PrinterState::InUse, "in-use", 1},
        {PrinterState::OutOfPaper, "out-of-paper", 2},
        {PrinterState::Jammed, "jammed", 2},
        {PrinterState::RibbonOut, "ribbon-out", 2},
        {PrinterState::Fault, "fault", 2},
        {PrinterState::NoAnswer, "no-answer", 2},
        {PrinterState::Unreachable, "unreachable", 3},
        {PrinterState::Unplugged, "unplugged", 3},
    };
    // A state added to kAllStates without a row here stops the test. The sizes alone are compared,
    // so a row given twice could still hide one left out.
    ASSERT_EQ(std::size(cases), std::size(kAllStates));
    for (const auto& c : cases) {
        EXPECT_STREQ(StateName(c.state), c.name);
        EXPECT_EQ(ExitStatusOf(c.state), c.exit) << c.name;
    }
}

// The same number means different things by its source: 24 is ready as a USB status but a ticket
// jam as a reply byte, and 16 is a jam in the first and out of tickets in the second. A value must
// therefore go through the function for its own source. An unlisted number becomes a fault that
// keeps the number, as with 8 and 65.
TEST(PrinterStateTest, UsbStatusValuesAndReplyBytesMapToStates) {
    const struct {
        StateReading reading;
        PrinterState state;
        const char* text;
        std::optional<int> code;
    } cases[] = {
        {StateOfUsbStatus(24), PrinterState::Ready, "Printer Ready", 24},
        {StateOfUsbStatus(32), PrinterState::OutOfPaper, "Printer Out of Paper", 32},
        {StateOfUsbStatus(16), PrinterState::Jammed, "Printer Paper Jammed", 16},
        {StateOfUsbStatus(-1), PrinterState::NoAnswer, "No Response from Printer", -1},
        {StateOfUsbStatus(8), PrinterState::Fault, "Status = 8", 8},
        {StateOfReply(17), PrinterState::Ready, "X-On", 17},
        {StateOfReply(19), PrinterState::Busy, "X-Off", 19},
        {StateOfReply(22), PrinterState::RibbonLow, "Ribbon Low", 22},
        {StateOfReply(16), PrinterState::OutOfPaper, "Out of Tickets", 16},
        {StateOfReply(23), PrinterState::RibbonOut, "Ribbon Out", 23},
        {StateOfReply(24), PrinterState::Jammed, "Ticket Jam", 24},
        {StateOfReply(25), PrinterState::Fault, "Illegal Data", 25},
        {StateOfReply(26), PrinterState::Fault, "Power Up Problem", 26},
        {StateOfReply(65), PrinterState::Fault, "byte 65", 65},
        {StateOfReply(std::nullopt), PrinterState::NoAnswer, "no reply to <S1>", std::nullopt},
        {StateOfParallelLines({.paperOut = true, .error = true}), PrinterState::OutOfPaper,
         "paper out", std::nullopt},
        {StateOfParallelLines({.selected = false, .error = true}), PrinterState::Busy, "off-line",
         std::nullopt},
        {StateOfParallelLines({.error = true}), PrinterState::Fault, "error line", std::nullopt},
        {StateOfParallelLines({}), PrinterState::Ready, "selected, no error", std::nullopt},
    };
    // The code is compared as an optional: -1 from USB is a code, while a missing reply and the
    // parallel lines have none. Among the lines, paper out and off-line both come before the error
    // line.
    for (const auto& c : cases) {
        EXPECT_EQ(c.reading.state, c.state) << c.text;
        EXPECT_EQ(c.reading.text, c.text);
        EXPECT_EQ(c.reading.code, c.code) << c.text;
    }
}

TEST(StatusReportTest, OneLineForAPersonAndOneObjectForAProgram) {
    StatusReport report{"usb:ZV00123401", "USB printer 0 (ZV00123401)", PrinterKind::Usb,
                        StateOfUsbStatus(32),
                        std::chrono::system_clock::time_point(std::chrono::milliseconds(5))};
    EXPECT_EQ(StatusLine(report), "usb:ZV00123401: out-of-paper (Printer Out of Paper)");
    // The ordered type keeps the keys as they were written; the plain json type would sort them by
    // name and the check of their order below would fail.
    const auto json = nlohmann::ordered_json::parse(JsonLine(StatusJson(report)));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"printer", "device", "kind", "state", "text", "code",
                                              "time"}));
    EXPECT_EQ(json["kind"], "usb");
    EXPECT_EQ(json["state"], "out-of-paper");
    EXPECT_EQ(json["code"], 32);
    // Five milliseconds after the epoch is 1970 in UTC but still 1969 in a zone behind it. Both
    // begin with "19", so the check does not depend on the machine's time zone.
    EXPECT_TRUE(std::string(json["time"]).starts_with("19")) << json["time"];

    report.reading = StateOfReply(std::nullopt);
    report.reading.text = "bad \xff byte"; // a device's text that is no UTF-8
    // The parser refuses text that is not valid UTF-8, so reaching the next line shows that the
    // bad byte was dealt with in JsonLine. The key "code" must be there with a null: indexing a
    // const object by a key it lacks is undefined.
    const auto silent = nlohmann::json::parse(JsonLine(StatusJson(report)));
    EXPECT_TRUE(silent["code"].is_null());
}

// The second name has a quote and a backslash, which must be escaped inside a label. A printer out
// of paper still counts as up; the unplugged one does not. With eleven states the text has 32
// lines: 6 of help and type, 2 for up, 22 for the states and 2 for the changes.
TEST(TextfileTest, EveryStateOfEveryPrinterWithItsHelpAndType) {
    const std::string text = TextfileMetrics(
        {{"COM1", PrinterState::OutOfPaper, 2}, {"usb:A\"b\\c", PrinterState::Unplugged, 0}});
    for (const char* line : {
             "# TYPE zarvo_printer_up gauge\n",
             "zarvo_printer_up{printer=\"COM1\"} 1\n",
             "zarvo_printer_up{printer=\"usb:A\\\"b\\\\c\"} 0\n",
             "# TYPE zarvo_printer_state gauge\n",
             "zarvo_printer_state{printer=\"COM1\",state=\"out-of-paper\"} 1\n",
             "zarvo_printer_state{printer=\"COM1\",state=\"ready\"} 0\n",
             "# TYPE zarvo_printer_state_changes_total counter\n",
             "zarvo_printer_state_changes_total{printer=\"COM1\"} 2\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // One state in force a printer; the help before each metric's samples.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              3 * 2 + 2 + 2 * static_cast<long>(std::size(kAllStates)) + 2);
    // The space and the brace end the name, so neither search can stop at
    // zarvo_printer_state_changes_total, which begins with the same letters.
    EXPECT_LT(text.find("# HELP zarvo_printer_state "), text.find("zarvo_printer_state{"));
}

// What send takes from its command line, parsed as zarvo parses it.
struct SendCase {
    // Just the options; SourceOf puts the subcommand before them and the printer after them.
    std::vector<std::string> args;
    // Whether the text argument is to be read as UTF-8 and recoded; if false, its bytes go out
    // unchanged.
    bool utf8 = true;
};
// Goes through the real command-line parser, so the options mean here what they mean to zarvo. A
// null result leaves its reason in `problem`.
std::unique_ptr<SendSource> SourceOf(const SendCase& c, std::string& problem) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"send"});
    args.push_back("COM1");
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so the vector must be complete before this
    // loop: a later push_back could move the strings and leave argv dangling.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    const CommandLine commandLine =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), *DescriptionOf("send"));
    // The parser must let these arguments through, even the wrong choices tested below; refusing
    // those is left to MakeSendSource.
    EXPECT_FALSE(commandLine.exitStatus.has_value());
    return MakeSendSource(commandLine, c.utf8, problem);
}
// Next returns false at the end, and the source is then used up. The small default size cuts most
// inputs into several pieces, so the joins are tested too.
std::string AllOf(SendSource& source, std::size_t pieceSize = 3) {
    std::string all, piece;
    while (source.Next(pieceSize, piece)) {
        EXPECT_LE(piece.size(), pieceSize);
        all += piece;
    }
    return all;
}

// Text is recoded to one byte a character, as é to E9 and € to 80, and a character with no such
// byte becomes '?' and sets Replaced. A number gives its low eight bits: 321 is 256 + 65, so it
// sends 'A', and -1 sends FF. Where those bits are zero, as in 0, 256 and -2147483648, nothing is
// sent.
TEST(SendSourceTest, EachKindGivesItsBytes) {
    const struct {
        SendCase c;
        std::string bytes;
        bool replaced = false;
    } cases[] = {
        {{{"--text", "<S1>"}}, "<S1>"},
        {{{"--text", "h\xC3\xA9 \xE2\x82\xAC"}}, "h\xE9 \x80"},
        {{{"--text", "h\xC3\xA9"}, false}, "h\xC3\xA9"}, // C locale: bytes as they are
        {{{"--text", "\xE2\x98\x83"}}, "?", true},
        {{{"--text", "ab", "--copies", "3"}}, "ababab"},
        {{{"--text", ""}}, ""},
        {{{"--byte", "65"}}, "A"},
        {{{"--byte", "321"}}, "A"},
        {{{"--byte", "-1"}}, "\xFF"},
        {{{"--byte", "0"}}, ""},
        {{{"--byte", "256"}}, ""},
        {{{"--byte", "+66", "--copies", "2"}}, "BB"},
        {{{"--byte", "-2147483648"}}, ""},
    };
    for (const auto& c : cases) {
        std::string problem;
        const auto source = SourceOf(c.c, problem);
        ASSERT_TRUE(source) << problem;
        EXPECT_EQ(AllOf(*source), c.bytes) << c.c.args[1];
        // Total is the number of bytes that go out, after recoding and with all copies: "ab" three
        // times is 6, and é is 1 although it was typed as two bytes.
        EXPECT_EQ(source->Total(), c.bytes.size()) << c.c.args[1];
        EXPECT_EQ(source->Replaced(), c.replaced) << c.c.args[1];
    }
}

TEST(SendSourceTest, TheTicketGoesAsItsTwentyFiveWrites) {
    std::string problem;
    const auto source = SourceOf({{"--ticket", "--copies", "2"}}, problem);
    ASSERT_TRUE(source) << problem;
    std::vector<std::string> pieces;
    // The limit of 65536 is there to be out of the way, so the cuts seen are the ticket's own. Two
    // copies of 25 writes make 50 pieces, index 24 ends the first copy and index 25 starts the
    // second.
    for (std::string piece; source->Next(1 << 16, piece);) {
        pieces.push_back(piece);
    }
    ASSERT_EQ(pieces.size(), 50u);
    EXPECT_EQ(pieces[0], std::string(TestTicket[0]));
    EXPECT_EQ(pieces[24], "<p>");
    EXPECT_EQ(pieces[25], std::string(TestTicket[0]));
}

TEST(SendSourceTest, AFileIsReadPieceByPieceOncePerCopy) {
    const std::string path = ::testing::TempDir() + "zarvo-send-file.prn";
    // The length is given because the content has a zero byte, where a plain C string would end.
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the source opens it.
    std::ofstream(path, std::ios::binary) << std::string("0123456\0x", 9);
    std::string problem;
    const auto source = SourceOf({{"--file", path, "--copies", "2"}}, problem);
    ASSERT_TRUE(source) << problem;
    EXPECT_EQ(source->Total(), 18u);
    // Nine bytes do not divide into pieces of four, so each copy has a short remainder. The zero
    // byte must come through, and the second copy must start again at the file's beginning.
    EXPECT_EQ(AllOf(*source, 4), std::string("0123456\0x0123456\0x", 18));
    EXPECT_EQ(source->What(), path);
    std::filesystem::remove(path);
}

TEST(SendSourceTest, WrongChoicesAreRefusedBeforeAnythingIsOpened) {
    const std::string folder = ::testing::TempDir();
    // The edges are tested closely: 2147483648 is one above the largest value, "-" is a sign
    // without digits, and 0 is one below the fewest copies. Giving the same option twice is
    // refused just as two different ones are.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{}, "nothing to send: give one of --text, --byte, --ticket, --file, --stdin"},
        {{"--text", "a", "--ticket"},
         "give one of --text, --byte, --ticket, --file, --stdin, once"},
        {{"--text", "a", "--text", "b"},
         "give one of --text, --byte, --ticket, --file, --stdin, once"},
        {{"--byte", "x"},
         "option '--byte' takes a decimal number from -2147483648 to 2147483647, not 'x'"},
        {{"--byte", "2147483648"},
         "option '--byte' takes a decimal number from -2147483648 to 2147483647, not "
         "'2147483648'"},
        {{"--byte", "-"},
         "option '--byte' takes a decimal number from -2147483648 to 2147483647, not '-'"},
        {{"--text", "a", "--copies", "0"},
         "option '--copies' takes a whole number from 1 to 65535, not '0'"},
        {{"--stdin", "--copies", "2"}, "option '--copies': standard input is read only once"},
        {{"--file", "/nonexistent/zarvo.prn"},
         "option '--file': cannot read '/nonexistent/zarvo.prn': No such file or directory"},
        {{"--file", folder}, "option '--file': '" + folder + "' is a folder, not a file"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(SourceOf({c.args}, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

// A parallel port behind the port layer's interface: its status lines, and an answer to
// "<S1>" where it reads back.
class LinesPort final : public ports::Port {
public:
    std::optional<ports::StatusLines> lines; // nothing: the device has none (ENOTTY)
    // Left empty, it stands for a port that cannot be read back.
    std::vector<std::uint8_t> reply;
    std::string written;

    ports::PortResult Open(std::string_view, ports::PortAccess) override { return {}; }
    // This is the one call that makes IsOpen true; Open reports success but changes nothing.
    ports::PortResult OpenDevice(const std::string&, ports::PortAccess) override {
        open_ = true;
        return {};
    }
    bool IsOpen() const override { return open_; }
    ports::PortResult Configure(const std::optional<LineSettings>&,
                                const ports::PortTimeouts&) override {
        return {};
    }
    // The reply is not used up: a second read gets the same bytes from the start. With an empty
    // reply this returns 0 at once, without waiting for a timeout.
    std::size_t Read(std::uint8_t* into, std::size_t capacity) override {
        const std::size_t n = std::min(capacity, reply.size());
        std::copy_n(reply.begin(), n, into);
        return n;
    }
    std::size_t Write(const std::uint8_t* bytes, std::size_t n) override {
        written.append(reinterpret_cast<const char*>(bytes), n);
        return n;
    }
    ports::PortResult ReadStatusLines(ports::StatusLines& into) override {
        if (!lines) {
            return std::make_error_code(std::errc::inappropriate_io_control_operation);
        }
        into = *lines;
        return {};
    }
    void Close() override { open_ = false; }
    const ports::PortFailure& LastFailure() const override { return failure_; }

private:
    bool open_ = false;
    ports::PortFailure failure_;
};

// In the first two rows a reply of 0x11, which means ready, is waiting, yet the lines decide and
// "<S1>" must not go out. Ready lines are followed by the question, and 0x18 then turns ready into
// jammed. Silence is judged by what the lines said: ready with good lines, no-answer without any.
TEST(ParallelStateTest, TheStatusLinesComeFirstAndTheReplyTellsMoreOfAReadyPrinter) {
    // In order: paper out, selected, error.
    const ports::StatusLines ready{false, true, false};
    const struct {
        const char* what;
        std::optional<ports::StatusLines> lines;
        std::vector<std::uint8_t> reply;
        PrinterState state;
        bool asked; // "<S1>" went out
    } cases[] = {
        {"paper out",
         ports::StatusLines{true, true, true},
         {0x11},
         PrinterState::OutOfPaper,
         false},
        {"off-line", ports::StatusLines{false, false, true}, {0x11}, PrinterState::Busy, false},
        {"ready lines, the reply says jammed", ready, {0x18}, PrinterState::Jammed, true},
        {"ready lines, no reading back", ready, {}, PrinterState::Ready, true},
        {"no status lines: the reply alone", std::nullopt, {0x10}, PrinterState::OutOfPaper, true},
        {"no status lines and no reply", std::nullopt, {}, PrinterState::NoAnswer, true},
    };
    for (const auto& c : cases) {
        auto port = std::make_unique<LinesPort>();
        // Taken before the move, which leaves `port` null. The object itself then belongs to
        // `access`, so this reference is good until the end of the loop's body.
        LinesPort& seen = *port;
        port->lines = c.lines;
        port->reply = c.reply;
        std::string problem;
        PortAccess access(std::move(port), *ParsePrinterName("/dev/usb/lp0", problem), {});
        ASSERT_TRUE(access.Open().opened);
        EXPECT_EQ(access.AskState(std::chrono::milliseconds(10)).state, c.state) << c.what;
        EXPECT_EQ(seen.written, c.asked ? "<S1>" : "") << c.what;
    }
}

// The commands on a scripted printer.
class CommandTest : public ::testing::Test {
protected:
    // Maps COM1 to the path the fake access gives as its device, so the words and the JSON agree
    // on it whatever the caller's environment holds.
    void SetUp() override { ::setenv("ZARVO_COM1", "/dev/fake", 1); }
    // Runs after a failed assertion too, and also clears the other path that the doctor test puts
    // in this variable.
    void TearDown() override { ::unsetenv("ZARVO_COM1"); }
    // New for each test, but within one test the fake printer adds up what it received, its pieces
    // and its opens until it is reset.
    FakeDevices devices;
};

OpenOutcome Opened() {
    OpenOutcome open;
    open.opened = true;
    return open;
}

// When opening fails there is no reading, so the state comes from the open outcome. The line on
// standard output then has a short text, for ENOENT the system's own message, while the full
// reason goes to standard error.
TEST_F(CommandTest, StatusSaysTheStateAndEndsWithItsExitStatus) {
    const struct {
        StateReading state;
        OpenOutcome open;
        std::string line;
        int exit;
    } cases[] = {
        {StateOfReply(17), Opened(), "COM1: ready (X-On)\n", 0},
        {StateOfReply(19), Opened(), "COM1: busy (X-Off)\n", 1},
        {StateOfReply(16), Opened(), "COM1: out-of-paper (Out of Tickets)\n", 2},
        {StateOfReply(std::nullopt), Opened(), "COM1: no-answer (no reply to <S1>)\n", 2},
        {{},
         {false, PrinterState::InUse, "COM1: held by pid 42 (sercon)", EBUSY},
         "COM1: in-use (held by another program)\n",
         1},
        {{},
         {false, PrinterState::Unreachable, "COM1: cannot open /dev/fake: gone", ENOENT},
         "COM1: unreachable (No such file or directory)\n",
         3},
    };
    for (const auto& c : cases) {
        devices.printer.state = c.state;
        devices.printer.open = c.open;
        const ZarvoRun run = RunZarvoWith(devices, {"status", "COM1"});
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.status, c.exit) << c.line;
        // A printer that opened leaves standard error empty even when its state is bad: out of
        // paper is an answer, not a failure of the command.
        EXPECT_EQ(run.err, c.open.opened ? "" : c.open.reason + "\n");
    }
}

TEST_F(CommandTest, StatusInJsonIsOneObject) {
    const ZarvoRun run = RunZarvoWith(devices, {"status", "--json", "COM1"});
    EXPECT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["printer"], "COM1");
    EXPECT_EQ(json["device"], "/dev/fake");
    EXPECT_EQ(json["kind"], "serial");
    EXPECT_EQ(json["state"], "ready");
    EXPECT_EQ(json["text"], "X-On");
    EXPECT_EQ(json["code"], 17);
}

TEST_F(CommandTest, BadInputOpensNothingAndEndsWithTwoOrThreeForHealthChecks) {
    // For status and doctor, 2 already means a printer that needs attention, so bad input ends
    // with 3 there and with 2 in the other commands. LPT1 is a valid name, refused by find-line
    // for its kind.
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string why;
    } cases[] = {
        {{"status", "COM9"}, 3, "unknown printer 'COM9'"},
        {{"doctor", "COM9"}, 3, "unknown printer 'COM9'"},
        {{"status"}, 3, "missing PRINTER"},
        {{"status", "COM1", "--timeout", "0"}, 3, "option '--timeout' takes a whole number"},
        {{"status", "COM1", "--line", "9600,X,8"}, 3, "option '--line' takes B,P,BITS"},
        {{"status", "COM1", "--port", "COM1"}, 3, "--port"},
        {{"status", "COM1", "--frobnicate"}, 3, "unknown option '--frobnicate'"},
        {{"send", "COM9", "--text", "x"}, 2, "unknown printer 'COM9'"},
        {{"send", "COM1"}, 2, "nothing to send"},
        {{"read", "COM1", "--timeout", "x"}, 2, "option '--timeout'"},
        {{"find-line", "LPT1"}, 2, "is no serial port"},
        {{"bogus"}, 2, "unknown subcommand 'bogus'"},
        {{}, 2, "missing SUBCOMMAND"},
    };
    for (const auto& c : cases) {
        const ZarvoRun run = RunZarvoWith(devices, c.args);
        EXPECT_EQ(run.status, c.exit) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help' for more information."), std::string::npos) << run.err;
        // Nothing may reach standard output, where a script would take it for an answer.
        EXPECT_EQ(run.out, "");
    }
    // Checked once after the loop, since the count runs on over all the rows.
    EXPECT_EQ(devices.printer.opens, 0);
}

// The fake asks for pieces of 4, so ten bytes go as 4, 4 and 2. With room for 6 it takes 4, then 2
// of the next 4, and sending must stop there. `pieces` holds the sizes offered, not those taken,
// hence 4 and 4.
TEST_F(CommandTest, SendTakesEveryPieceOrSaysHowFarItGot) {
    const ZarvoRun whole = RunZarvoWith(devices, {"send", "COM1", "--text", "abcdefghij"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(devices.printer.received, "abcdefghij");
    EXPECT_EQ(devices.printer.pieces, (std::vector<std::size_t>{4, 4, 2}));
    EXPECT_EQ(whole.out + whole.err, "");

    // Without this reset the ten bytes already received would count against takesAtMost and leave
    // no room at all.
    devices.printer = {};
    devices.printer.takesAtMost = 6;
    const ZarvoRun stopped = RunZarvoWith(devices, {"send", "COM1", "--text", "abcdefghij"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(devices.printer.received, "abcdef");
    EXPECT_EQ(devices.printer.pieces, (std::vector<std::size_t>{4, 4})); // none after the gap
    EXPECT_EQ(stopped.err, "zarvo: the text: 6 of 10 bytes sent\n"
                           "COM1: cannot write /dev/fake: Timer expired\n");

    devices.printer = {};
    // The count in the message is known without a printer: one byte in three copies makes 3, of
    // which none went out.
    devices.printer.open = {false, PrinterState::Unreachable, "COM1: cannot open /dev/fake", 2};
    const ZarvoRun closed =
        RunZarvoWith(devices, {"send", "COM1", "--byte", "65", "--copies", "3"});
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "zarvo: the byte: 0 of 3 bytes sent\nCOM1: cannot open /dev/fake\n");
}

// The fake keeps the settings it was last asked for, so the second run also shows that 19200,O,7
// does not carry over and the default returns.
TEST_F(CommandTest, SendAndTheLineSettingsAskedFor) {
    RunZarvoWith(devices, {"send", "COM1", "--line", "19200,O,7", "--byte", "1"});
    EXPECT_EQ(devices.printer.lineAsked.Text(), "19200,O,7");
    RunZarvoWith(devices, {"send", "COM1", "--byte", "1"});
    EXPECT_EQ(devices.printer.lineAsked.Text(), "9600,N,8");
}

TEST_F(CommandTest, ReadShowsTheReplyAsTheMenusDoWithEachMeaning) {
    devices.printer.reply = {0x11, 'A', 0x18};
    const ZarvoRun run = RunZarvoWith(devices, {"read", "COM1"});
    EXPECT_EQ(run.status, 0);
    // The first and third bytes are control codes, so the character line shows just the A; the
    // hexadecimal line and the numbered list give all three.
    EXPECT_EQ(run.out, "The buffer contains 3 Byte(s).\n\nCharacter Response   =  A \n\n"
                       "Hexadecimal Response = 11 41 18  \n"
                       "Byte #1\t17 \tX-On\nByte #2\t65 \tA\nByte #3\t24 \tTicket Jam\n");

    // The fake does not use up its reply, so this run reads the same three bytes. The JSON writes
    // the hexadecimal digits without the spaces that the text has.
    const ZarvoRun json = RunZarvoWith(devices, {"read", "COM1", "--json"});
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["count"], 3);
    EXPECT_EQ(object["hex"], "114118");
    EXPECT_EQ(object["bytes"], (std::vector<int>{17, 65, 24}));
    EXPECT_EQ(object["meanings"][0], "X-On");

    // An empty reply ends with 1 and not 0, so a script can tell silence from an answer, but the
    // notice still goes to standard output.
    devices.printer.reply.clear();
    const ZarvoRun nothing = RunZarvoWith(devices, {"read", "COM1"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "Nothing was read from COM1\n");
}

// Two names appear in the words because the checks have two sources: the mapping, the file's
// existence and the right to open it are tested on a real file, while who holds the device and
// what it answers come from the fake, which calls itself /dev/fake.
TEST_F(CommandTest, DoctorSaysEachCheckAndTheFixOfTheFirstThatFails) {
    const std::string device = ::testing::TempDir() + "zarvo-doctor-device";
    std::ofstream(device).put('\n');
    ::setenv("ZARVO_COM1", device.c_str(), 1);
    // As a reply byte 24 is a ticket jam. The printer still counts as answering, so that check
    // passes and the last one fails, with the jam's exit status 2.
    devices.printer.state = StateOfReply(24);
    const ZarvoRun jammed = RunZarvoWith(devices, {"doctor", "COM1"});
    EXPECT_EQ(jammed.status, 2);
    EXPECT_EQ(jammed.out,
              "\u2714 COM1 maps to " + device +
                  " (ZARVO_COM1)\n"
                  "\u2714 " +
                  device +
                  " exists\n"
                  "\u2714 this user may open " +
                  device +
                  "\n"
                  "\u2714 nobody else holds /dev/fake\n"
                  "\u2714 the printer answers at 9600,N,8\n"
                  "\u2718 state: jammed (Ticket Jam): open the printer and clear the jam\n");

    // Now the opening fails, so the words must end at the holder's line, with nothing after it
    // about an answer or a state.
    devices.printer.open = {false, PrinterState::InUse, "COM1: held by 42 (sercon)", EBUSY};
    const ZarvoRun held = RunZarvoWith(devices, {"doctor", "COM1"});
    EXPECT_EQ(held.status, 1);
    EXPECT_TRUE(
        held.out.ends_with("\u2718 another program holds /dev/fake: COM1: held by 42 (sercon)\n"))
        << held.out;
    // The fake still reports the device as held, yet the missing file must be what is named: that
    // check comes earlier, and its exit status is 3 instead of 1.
    std::filesystem::remove(device);

    const ZarvoRun missing = RunZarvoWith(devices, {"doctor", "COM1"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(missing.out.ends_with("\u2718 " + device +
                                      " does not exist: plug the printer in, or map COM1 to its "
                                      "device (zarvo list; --port NAME=DEVICE)\n"))
        << missing.out;
}

} // namespace
} // namespace zarvo::cli
