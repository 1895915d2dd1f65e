// The menu loop of sercon and parcon run in-process on a port double, for each profile: how
// a pass opens, sets up, keeps and closes its port, which the programs' transcripts cannot
// show (a pseudo-terminal neither tells the access a device was opened with nor whether it
// was reopened between two passes).
#include "port_console.h"
#include "port_tool_profile.h"
#include "zarvo/common/console_input.h"
#include "zarvo/common/log_file.h"
#include "zarvo/ports/port_failure.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zarvo::console {
namespace {

// Gives the words that end a recorded call, as in "open COM1: read-write". The expected lists of
// the tests are written with them.
const char* AccessName(ports::PortAccess access) {
    switch (access) {
    case ports::PortAccess::ReadWrite:
        return "read-write";
    case ports::PortAccess::ReadOnly:
        return "read-only";
    case ports::PortAccess::WriteOnly:
        return "write-only";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when an enumerator is added without a word here.
    return "?";
}

// A port that takes every byte, answers each read with "OK", refuses the names in
// `refused` (and every setting when refuseSettings), and writes down each call that changes
// or uses the device.
class RecordingPort : public ports::Port {
public:
    // The calls in the order they came, as text such as "write AB". The tests compare this list as
    // a whole, so a changed wording here changes every expected list.
    std::vector<std::string> calls;
    // Compared with the whole name as the loop passes it, colon included: "COM1:" refuses the
    // port, "COM1" would not.
    std::vector<std::string> refused;
    // Configure still records the call and then reports invalid_argument; the port stays open.
    bool refuseSettings = false;
    // A parallel port's status lines; none: the device has no such lines (ENOTTY).
    std::optional<ports::StatusLines> statusLines;
    bool takesNothing = false; // every write times out

    // The call is written down before the name is checked, so a refused open shows in the list
    // too. A refusal leaves open_ as it was, and no "close" follows it.
    ports::PortResult Open(std::string_view portName, ports::PortAccess access) override {
        calls.push_back("open " + std::string(portName) + " " + AccessName(access));
        failure_ = {};
        for (const std::string& name : refused) {
            if (name == portName) {
                // The returned code and LastFailure() come from the same record, so a caller sees
                // one reason whichever it asks.
                failure_ = {"open", "/dev/refused", std::make_error_code(std::errc::io_error)};
                return failure_.reason;
            }
        }
        open_ = true;
        return {};
    }
    // Recorded like Open, with the path in place of the port name.
    ports::PortResult OpenDevice(const std::string& devicePath, ports::PortAccess access) override {
        return Open(devicePath, access);
    }
    bool IsOpen() const override { return open_; }
    // Without line settings, as parcon calls it, the entry is "configure raw". With 9600 baud, 8
    // data bits, no parity and 1 stop bit it is "configure 9600 8N1". The timeouts are not
    // recorded.
    ports::PortResult Configure(const std::optional<LineSettings>& line,
                                const ports::PortTimeouts&) override {
        failure_ = {};
        calls.push_back(line ? "configure " + std::to_string(line->baud) + " " +
                                   std::to_string(line->dataBits) + ParityLetter(line->parity) +
                                   std::to_string(line->stopBits)
                             : std::string("configure raw"));
        if (refuseSettings) {
            failure_ = {"configure", "/dev/double",
                        std::make_error_code(std::errc::invalid_argument)};
        }
        // If nothing was refused, the record was cleared above and its code means success.
        return failure_.reason;
    }
    // Writes two bytes without looking at capacity, so the buffer must hold at least two; the loop
    // asks for 128.
    std::size_t Read(std::uint8_t* into, std::size_t capacity) override {
        failure_ = {};
        calls.push_back("read " + std::to_string(capacity));
        into[0] = 'O';
        into[1] = 'K';
        return 2;
    }
    // The bytes are recorded as offered, even if none are taken. "write AB" therefore shows what
    // the loop tried to send, not what went out.
    std::size_t Write(const std::uint8_t* bytes, std::size_t n) override {
        failure_ = {};
        calls.push_back("write " + std::string(reinterpret_cast<const char*>(bytes), n));
        // Zero bytes taken, with a timeout as the reason in LastFailure().
        if (takesNothing) {
            failure_ = {"write", "/dev/double", std::make_error_code(std::errc::timed_out)};
            return 0;
        }
        return n;
    }
    ports::PortResult ReadStatusLines(ports::StatusLines& into) override {
        // A port without status lines fails here before anything is recorded. That is why parcon's
        // lists in PassTest hold no "status".
        if (!statusLines) {
            failure_ = {"read the status lines of", "/dev/double",
                        std::make_error_code(std::errc::inappropriate_io_control_operation)};
            return failure_.reason;
        }
        failure_ = {};
        calls.push_back("status");
        into = *statusLines;
        return {};
    }
    // Recorded only if the port was open, so a second close leaves no trace, and a "close" in a
    // list means that an open port was really let go.
    void Close() override {
        if (open_) {
            calls.push_back("close");
        }
        open_ = false;
    }
    // A reference to the record that the next Open, Configure, Read, Write or ReadStatusLines
    // replaces; copy it to keep it longer.
    const ports::PortFailure& LastFailure() const override { return failure_; }

private:
    bool open_ = false;
    ports::PortFailure failure_;
};

// One scripted run: the answers typed, the ports refused and the calls expected. The name becomes
// part of the test's name, so it must be unique and consist of letters, digits and underscores.
struct PassCase {
    const char* name;
    const PortToolProfile* profile;
    std::string input;
    std::vector<std::string> refused;
    std::vector<std::string> calls;
};

// GoogleTest finds this through the argument's namespace and shows the case by its name; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* out) {
    *out << c.name;
}

struct LoopResult {
    int status;
    std::vector<std::string> calls;
    std::string errors; // standard error
};

// The port is taken by value: the loop works on a copy, and the caller's double stays without
// calls. What was recorded comes back only in the result.
LoopResult RunLoop(const PortToolProfile& profile, const std::string& input,
                   RecordingPort port = {}) {
    // The stream reads straight from the string's own buffer, which must outlive it. The mode "r"
    // never writes there, so casting const away does no harm.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
        fmemopen(const_cast<char*>(input.data()), input.size(), "r"), &std::fclose);
    // Declared after the stream, so it is destroyed before the stream closes.
    ConsoleInput consoleInput(in.get(), stdout);
    // The menus are the programs' tests' business; kept out of this log.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RunPortConsole(port, consoleInput, profile);
    ::testing::internal::GetCapturedStdout();
    std::string errors = ::testing::internal::GetCapturedStderr();
    // The calls are copied after the loop has returned, so a port closed at the end of the input
    // is in the list.
    return {status, port.calls, std::move(errors)};
}

class PassTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassTest, UsesThePortSo) {
    const PassCase& c = GetParam();
    RecordingPort port;
    port.refused = c.refused;
    // The double is only a template here; its own list stays empty, so the check below uses
    // result.calls.
    const LoopResult result = RunLoop(*c.profile, c.input, port);
    // A refused port or an input that ends without "99" still gives status 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.calls, c.calls);
}

// Answers: "1\n<port>\n" reads; "2\n<port>\n1\n<text>\n" sends a text; "99\n" ends.
INSTANTIATE_TEST_SUITE_P(
    Profiles, PassTest,
    ::testing::Values(
        PassCase{"SerconReadsReadWriteAt9600_8N1AndCloses",
                 &kSerconProfile,
                 "1\n2\n99\n",
                 {},
                 {"open COM2: read-write", "configure 9600 8N1", "read 128", "close"}},
        PassCase{"ParconReadsReadOnlyWithoutLineSettings",
                 &kParconProfile,
                 "1\n2\n99\n",
                 {},
                 {"open LPT2: read-only", "configure raw", "read 128", "close"}},
        PassCase{"SerconKeepsThePortOfAWriteForTheNextRead",
                 &kSerconProfile,
                 "2\n1\n1\nAB\n1\n1\n99\n",
                 {},
                 {"open COM1: read-write", "configure 9600 8N1", "write AB", "read 128", "close"}},
        PassCase{"ParconOpensWriteOnlyAndClosesAfterEveryPass",
                 &kParconProfile,
                 "2\n1\n1\nAB\n1\n1\n99\n",
                 {},
                 {"open LPT1: write-only", "configure raw", "write AB", "close",
                  "open LPT1: read-only", "configure raw", "read 128", "close"}},
        PassCase{"SerconClosesTheKeptPortWhenAnotherIsChosen",
                 &kSerconProfile,
                 "2\n1\n1\nAB\n2\n3\n1\nCD\n99\n",
                 {},
                 {"open COM1: read-write", "configure 9600 8N1", "write AB", "close",
                  "open COM3: read-write", "configure 9600 8N1", "write CD", "close"}},
        PassCase{"SerconClosesTheKeptPortAtTheEndOfInput",
                 &kSerconProfile,
                 "2\n1\n1\nAB\n",
                 {},
                 {"open COM1: read-write", "configure 9600 8N1", "write AB", "close"}},
        PassCase{"ParconOffersLpt4",
                 &kParconProfile,
                 "1\n4\n99\n",
                 {},
                 {"open LPT4: read-only", "configure raw", "read 128", "close"}},
        PassCase{"SerconEndsAtPort4WithoutOpening", &kSerconProfile, "1\n4\n", {}, {}},
        PassCase{"ARefusedPortIsNeitherSetUpNorWritten",
                 &kSerconProfile,
                 "2\n1\n1\nAB\n2\n1\n1\nCD\n",
                 {"COM1:"},
                 {"open COM1: read-write", "open COM1: read-write"}},
        PassCase{"ARefusedParallelPortIsAskedAgainNextPass",
                 &kParconProfile,
                 "1\n3\n1\n3\n",
                 {"LPT3:"},
                 {"open LPT3: read-only", "open LPT3: read-only"}}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// A setting the device refuses is told once, in the port's words, and the pass goes on with
// the port as it is.
TEST(PortConsoleSetUp, ARefusedSettingIsToldAndTheTextStillGoesOut) {
    RecordingPort port;
    port.refuseSettings = true;
    // A write pass of "AB" on COM1; the double refuses the setting but takes the bytes.
    const LoopResult result = RunLoop(kSerconProfile, "2\n1\n1\nAB\n99\n", port);
    // "write AB" follows the refused "configure" with no second attempt and no reopening in
    // between.
    EXPECT_EQ(result.calls, (std::vector<std::string>{"open COM1: read-write", "configure 9600 8N1",
                                                      "write AB", "close"}));
    // The whole of standard error is compared, so a second message about the same setting would
    // fail the test.
    EXPECT_EQ(result.errors,
              ports::DescribePortFailure("COM1:", "/dev/double", "configure",
                                         std::make_error_code(std::errc::invalid_argument)) +
                  "\n");
}

// parcon reads the status lines before a write pass and after a failed one; a printer out of
// paper or off-line is told on standard error, and the bytes go all the same.
TEST(ParconStatusLines, APrinterThatCannotPrintIsToldBeforeTheBytesGo) {
    // Built with the function that words the tool's own messages, so this checks when the reason
    // is told and for which port, not its wording.
    const std::string timedOut =
        ports::DescribePortFailure("LPT1:", "/dev/double", "write",
                                   std::make_error_code(std::errc::timed_out)) +
        "\n";
    struct Case {
        const char* what;
        ports::StatusLines lines;
        bool takesNothing;
        std::string errors;
    };
    for (const Case& c : {
             // The cases show how the three lines are read: paper out, on-line, error. {true,
             // true, true} is told as out of paper alone although the error line is set. "In
             // error" is said only when there is paper and the printer is on-line, as with {false,
             // true, true}.
             Case{"ready", {false, true, false}, false, ""},
             Case{"out of paper",
                  {true, true, true},
                  false,
                  "LPT1: the printer is out of paper; the bytes go all the same\n"},
             Case{"off-line",
                  {false, false, false},
                  false,
                  "LPT1: the printer is off-line; the bytes go all the same\n"},
             Case{"out of paper and off-line",
                  {true, false, true},
                  false,
                  "LPT1: the printer is out of paper and off-line; the bytes go all the same\n"},
             Case{"in error",
                  {false, true, true},
                  false,
                  "LPT1: the printer is in error; the bytes go all the same\n"},
             Case{"out of paper, and the bytes are not taken",
                  {true, true, true},
                  true,
                  "LPT1: the printer is out of paper; the bytes go all the same\n" + timedOut +
                      "LPT1: the printer is out of paper\n"},
         }) {
        RecordingPort port;
        port.statusLines = c.lines;
        port.takesNothing = c.takesNothing;
        const LoopResult result = RunLoop(kParconProfile, "2\n1\n1\nAB\n99\n", port);
        // After a write that failed, the lines are read a second time, before the port closes. A
        // write that went through is followed by "close" directly.
        const std::vector<std::string> calls =
            c.takesNothing ? std::vector<std::string>{"open LPT1: write-only",
                                                      "configure raw",
                                                      "status",
                                                      "write AB",
                                                      "status",
                                                      "close"}
                           : std::vector<std::string>{"open LPT1: write-only", "configure raw",
                                                      "status", "write AB", "close"};
        EXPECT_EQ(result.calls, calls) << c.what;
        // In the last case the second message leaves out "the bytes go all the same", since the
        // write is already over by then.
        EXPECT_EQ(result.errors, c.errors) << c.what;
    }
}

// The double reports a printer out of paper and off-line, so a loop that asked would leave both a
// "status" entry and a message. sercon's write pass and parcon's read pass must leave neither.
TEST(ParconStatusLines, SerconAndReadPassesDoNotAsk) {
    for (const auto& [profile, input] : {std::pair{&kSerconProfile, "2\n1\n1\nAB\n99\n"},
                                         std::pair{&kParconProfile, "1\n1\n99\n"}}) {
        RecordingPort port;
        port.statusLines = ports::StatusLines{true, false, true};
        const LoopResult result = RunLoop(*profile, input, port);
        EXPECT_EQ(std::count(result.calls.begin(), result.calls.end(), "status"), 0) << input;
        EXPECT_EQ(result.errors, "") << input;
    }
}

// With --log the lines told on standard error are in the log beside the transfers, in the
// order they happened, and a write the device did not take says how much went.
TEST(PortConsoleLog, TheReasonsAndTheTransfersInTheOrderTheyCame) {
    // A writable array, not a pointer to a literal, because mkdtemp puts the folder's real name
    // over the six X's.
    char folder[] = "/tmp/zarvo-console-log-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/parcon.log";
    // The log takes no handle, so it is shared by the whole process: it must be started before the
    // loop runs and stopped afterwards, or later tests would write to it too.
    ASSERT_TRUE(StartLogFile(path, "header", "parcon"));
    RecordingPort port;
    port.statusLines = ports::StatusLines{true, true, true};
    port.takesNothing = true;
    // A write pass that the port does not take, then a read pass that gets "OK". The returned
    // calls are not needed, since the log is what is checked.
    RunLoop(kParconProfile, "2\n1\n1\nAB\n1\n1\n99\n", port);
    // Stopped before the file is read back and removed.
    StopLogFile();
    std::vector<std::string> texts;
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[512];
    // A line of more than 511 characters would come back in pieces; the ones expected here are far
    // shorter.
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text = line;
        text.pop_back(); // the line end
        // The time stamp runs up to the first space and differs from run to run, so it is cut off:
        // "<time> answer: 2" leaves "answer: 2". A line without a space is kept whole.
        const std::size_t stamp = text.find(' ');
        texts.push_back(stamp == std::string::npos ? text : text.substr(stamp + 1));
    }
    std::fclose(file);
    // The file and its folder go before the comparison, so they are cleaned up even if it fails.
    std::remove(path.c_str());
    ::rmdir(folder);
    // The transfer "sent 0 of 2 bytes" stands before its reason, and the second look at the status
    // lines comes after both. The read pass then logs the two bytes of "OK" as 4F 4B, so the
    // failed write did not end the run.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "header",
                         "answer: 2",
                         "answer: 1",
                         "answer: 1",
                         "answer: AB",
                         "LPT1: the printer is out of paper; the bytes go all the same",
                         "LPT1: sent 0 of 2 bytes",
                         ports::DescribePortFailure("LPT1:", "/dev/double", "write",
                                                    std::make_error_code(std::errc::timed_out)),
                         "LPT1: the printer is out of paper",
                         "answer: 1",
                         "answer: 1",
                         "LPT1: received 2 bytes: 4F 4B",
                         "answer: 99",
                     }));
}

} // namespace
} // namespace zarvo::console
