// Why usbcon could not work with a printer: one line on standard error per failure, while
// standard output keeps its fixed texts; and a printer that is gone is closed at the end of
// the pass, so the next pass opens it again or says it is not found.
#include "session_case.h"
#include "zarvo/common/test_ticket.h"

#include <cerrno>
#include <string>

namespace usbcon_test {
namespace {

// Drives usbcon through failures of binding, scanning, opening and transfers, and compares
// standard output, library calls and standard error exactly. Each ReasonCase is a complete session
// with its start-up spelled out, and one test body serves the four groups. A scripted errno turns
// into the reason on standard error, while the screen shows the same text whatever the cause. In
// the PrinterGone group errno 19 also makes the program close its handle when the pass ends, seen
// as a Close_Port 7 ahead of the next Locate_Device.
const std::string M = Menu(4711);
// The start-up calls when the scan finds a printer: the first one is opened without a question.
const std::vector<std::string> kOpened = Join({kBindAndScan, {"Locate_Device 1 0"}});

struct ReasonCase {
    // Becomes part of the test's name, so it must be made of letters and digits and be unique
    // within its group.
    std::string name;
    // Answers for the double, one per line. Each entry uses its own lines in order and repeats the
    // last, so a single failing Write_Data line fails the whole ticket. An errno= at the end is
    // the reason the program finds after the call.
    std::string script;
    std::string input;
    // NAME=value settings for the program; an empty list adds none.
    std::vector<std::string> environment;
    std::string output;
    // The calls in the order they must be made, from binding to unload.
    std::vector<std::string> calls;
    std::string errors; // standard error, exactly
};

// GoogleTest prints the parameter of a failing test; without this operator it would show the raw
// bytes of the struct. It has to stay in the namespace of ReasonCase to be found.
std::ostream& operator<<(std::ostream& out, const ReasonCase& c) {
    return out << c.name;
}

class Reasons : public testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, GoToStandardErrorOneLineEach) {
    const ReasonCase& c = GetParam();
    RunOptions options = Session(c.script, c.input);
    options.environment = c.environment;
    // Each session gets the file, although only the case that sends it reads it. With 300 equal
    // bytes the full chunks are alike, so that case expects the same write twice.
    options.files = {{"hp_id.prn", std::string(300, 'H')}};
    const RunResult run = RunUsbcon(options);
    // A run that was cut off has incomplete output and calls, so the test stops here instead of
    // adding comparisons that say nothing new.
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(run.errors, c.errors);
    // The failures in these cases are reported in text alone; the exit status stays 0 throughout.
    EXPECT_EQ(run.exitStatus, 0);
}

// Ends the message and its line, so nothing but a further message can follow it.
const std::string kRule = "the udev rule 70-zarvo-printers.rules must match the vendor id to "
                          "give this user access\n";
// Opens and closes with a semicolon to fit between the vendor in use and kRule. The case for any
// vendor leaves it out and has to write its own "; " there.
const std::string kOtherVendorHint = "; for printers of another vendor set ZARVO_USB_VENDOR to "
                                     "their vendor id in hexadecimal, or to any; ";
// Ends with a line break so that a case can append its answers directly. Its Locate_Device answer
// also serves a later reopen unless the case adds another, which is why the reopened printer has
// handle 7 again.
const std::string kOnePrinter = "ordinal_9 1 4711:0x0101\nLocate_Device 7\n";
// Follows the name of the failed operation. The opening words are the system's text for errno 19,
// ENODEV.
const std::string kGone = "No such device; the printer was unplugged or switched off, so it is "
                          "closed\n";

// Two different binding failures show this same text on the screen; only standard error tells them
// apart.
const std::string kNotBound = "Unable to Initialize/Register DLL routines....\n";

// Each failure ends the start-up at once: no scan follows, and the library is still unloaded. When
// proc_address fails or leaves operations unset, Get_Handle is not called either. All the unset
// operations are named on one line. The errno 5 of Get_Handle appears as a number on the screen
// and in words on standard error. The single line break in the input answers the exit prompt.
INSTANTIATE_TEST_SUITE_P(
    StartUp, Reasons,
    testing::Values(
        ReasonCase{"ProcAddressFailing",
                   "proc_address 1",
                   "\n",
                   {},
                   kNotBound + kExitPrompt,
                   {"proc_address own-module", "unload"},
                   "usbcon: libzarvo.so proc_address answered 1 instead of 0; it is not the "
                   "kit's USB library\n"},
        ReasonCase{"OperationsLeftUnset",
                   "unbound USB_Status\nunbound USB_Control",
                   "\n",
                   {},
                   kNotBound + kExitPrompt,
                   {"proc_address own-module", "unload"},
                   "usbcon: libzarvo.so leaves unset after proc_address: USB_Status "
                   "USB_Control; it is not the kit's USB library\n"},
        ReasonCase{"GetHandleFailing",
                   "Get_Handle 0 errno=5",
                   "\n",
                   {},
                   "Unable to Get Handle.... Error = 5\n" + kExitPrompt,
                   {"proc_address own-module", "Get_Handle var", "unload"},
                   "USB: the USB library cannot start: Input/output error\n"}),
    [](const auto& info) { return info.param.name; });

// An empty setting counts as not set, and a value that is not hexadecimal is reported and ignored;
// both fall back to vendor id f5a0. The message shows the id in use as four lower-case digits but
// quotes the setting as typed, so 0x04B8 appears in both forms. In the last case the second scan
// finds nothing, and choice 3 then repeats the reason without calling the library, because there
// is nothing to open.
INSTANTIATE_TEST_SUITE_P(
    NoPrinter, Reasons,
    testing::Values(
        ReasonCase{"VendorNotSet",
                   "ordinal_9 0",
                   "\n",
                   {"ZARVO_USB_VENDOR="},
                   kNoPrinterAtScan + kExitPrompt,
                   Join({kBindAndScan, {"unload"}}),
                   "USB: no printer found: no printer with vendor id f5a0 is attached "
                   "(ZARVO_USB_VENDOR is not set)" +
                       kOtherVendorHint + kRule},
        ReasonCase{"AnotherVendor",
                   "ordinal_9 0",
                   "\n",
                   {"ZARVO_USB_VENDOR=0x04B8"},
                   kNoPrinterAtScan + kExitPrompt,
                   Join({kBindAndScan, {"unload"}}),
                   "USB: no printer found: no printer with vendor id 04b8 is attached "
                   "(ZARVO_USB_VENDOR=0x04B8)" +
                       kOtherVendorHint + kRule},
        ReasonCase{"AnyVendor",
                   "ordinal_9 0",
                   "\n",
                   {"ZARVO_USB_VENDOR=any"},
                   kNoPrinterAtScan + kExitPrompt,
                   Join({kBindAndScan, {"unload"}}),
                   "USB: no printer found: no USB printer-class device of any vendor is attached "
                   "(ZARVO_USB_VENDOR=any); " +
                       kRule},
        ReasonCase{"VendorSettingIgnored",
                   "ordinal_9 0",
                   "\n",
                   {"ZARVO_USB_VENDOR=epson"},
                   kNoPrinterAtScan + kExitPrompt,
                   Join({kBindAndScan, {"unload"}}),
                   "USB: no printer found: no printer with vendor id f5a0 is attached "
                   "(ZARVO_USB_VENDOR=epson, which is not a hexadecimal vendor id or \"any\", so "
                   "it was ignored)" +
                       kOtherVendorHint + kRule},
        // A rescan that finds nothing, then a choice with nothing to choose from.
        ReasonCase{"NothingLeftAfterARescan",
                   "ordinal_9 1 4711:0x0101\nordinal_9 0\nLocate_Device 7",
                   "7\n3\n99\n\n",
                   {"ZARVO_USB_VENDOR="},
                   TableA({{4711, 0x0101}}) + M + kNoPrinterAtScan + Menu(0) + kNoPrinterToChoose +
                       "Unable to open printer # 0\n" + Menu(0) + kExitPrompt,
                   Join({kOpened, {"Close_Port 7", "ordinal_9", "unload"}}),
                   "USB: no printer found: no printer with vendor id f5a0 is attached "
                   "(ZARVO_USB_VENDOR is not set)" +
                       kOtherVendorHint + kRule +
                       "USB: no printer found: no printer with vendor id f5a0 is attached "
                       "(ZARVO_USB_VENDOR is not set)" +
                       kOtherVendorHint + kRule}),
    [](const auto& info) { return info.param.name; });

// A refused open leaves no handle, so the sessions end with the unload alone. The screen shows the
// text of an empty scan even though the table has just listed a printer. Standard error counts
// printers from 0, as the library call does, while the screen uses serial numbers: answering 1 in
// the second case picks 4712, reported as printer 1. Its one Locate_Device line refuses both
// opens. Without an errno the message says that no reason was given.
INSTANTIATE_TEST_SUITE_P(
    OpenRefused, Reasons,
    testing::Values(
        ReasonCase{"NoAccess",
                   "ordinal_9 1 4711:0x0101\nLocate_Device 0 errno=13",
                   "\n",
                   {},
                   TableA({{4711, 0x0101}}) + kNoPrinterAtScan + M + kExitPrompt,
                   Join({kBindAndScan, {"Locate_Device 1 0", "unload"}}),
                   "USB: cannot open printer 0: Permission denied; the udev rule "
                   "70-zarvo-printers.rules gives the user at the seat and the group lp access: "
                   "install it in /etc/udev/rules.d and plug the printer in again, or join the "
                   "group: sudo usermod -aG lp $USER, then log in again\n"},
        ReasonCase{"HeldByAnotherProgram",
                   "ordinal_9 2 4711:0x0101 4712:0x0101\nLocate_Device 0 errno=16",
                   "3\n1\n\n",
                   {},
                   TableA({{4711, 0x0101}, {4712, 0x0101}}) + kNoPrinterAtScan + M +
                       TableB({{4711, 0x0101}, {4712, 0x0101}}) +
                       "Unable to open printer # 4712\n" + Menu(4712) + kExitPrompt,
                   Join({kBindAndScan, {"Locate_Device 1 0", "Locate_Device 0 1", "unload"}}),
                   "USB: cannot open printer 0: Device or resource busy; another program holds "
                   "the printer\n"
                   "USB: cannot open printer 1: Device or resource busy; another program holds "
                   "the printer\n"},
        ReasonCase{"NoReasonGiven",
                   "ordinal_9 1 4711:0x0101\nLocate_Device 0",
                   "\n",
                   {},
                   TableA({{4711, 0x0101}}) + kNoPrinterAtScan + M + kExitPrompt,
                   Join({kBindAndScan, {"Locate_Device 1 0", "unload"}}),
                   "USB: cannot open printer 0: the USB library gave no reason\n"}),
    [](const auto& info) { return info.param.name; });

// ENODEV from a transfer: the pass ends with its usual message, the printer is closed, and
// the next pass that needs a printer opens it again.
// The ticket's 25 writes as the double logs them, and their 25 failure messages.
std::vector<std::string> TicketWrites() {
    std::vector<std::string> calls;
    for (std::string_view text : zarvo::TestTicket) {
        // Logged as handle, length in decimal, a constant 1 and the bytes in hexadecimal, so the
        // text A gives "Write_Data 7 1 1 41".
        calls.push_back("Write_Data 7 " + std::to_string(text.size()) + " 1 " +
                        Hex(std::string(text)));
    }
    return calls;
}

// The number of lines follows the size of the ticket, so it stays equal to the number of writes
// when the ticket changes.
std::string TicketWriteErrors() {
    std::string lines;
    for (std::size_t i = 0; i < zarvo::TestTicket.size(); ++i) {
        lines += kWriteError;
    }
    return lines;
}

// The printer is closed at the end of the pass, not at the failing call: after errno 19 the ticket
// still makes its remaining writes on handle 7, and the status is still asked a second time. The
// reopen waits for a choice that needs a printer, so 99 right after the loss gives one Close_Port
// and no Locate_Device. Repeated failures within a pass give their reason once; a new pass gives
// it again, hence two lines when the ticket and then a text time out. After errno 110 the same
// handle stays in use until the program ends.
INSTANTIATE_TEST_SUITE_P(
    PrinterGone, Reasons,
    testing::Values(
        ReasonCase{"ReadThenReopened",
                   kOnePrinter + "Read_Data -1 errno=19",
                   "1\n5\n99\n\n",
                   {},
                   TableA({{4711, 0x0101}}) + M + "Read Error from USB port...... \n" +
                       kNothingRead + M + "\nPrinter Ready\n" + M + kExitPrompt,
                   Join({kOpened,
                         {"USB_Status 7", "Read_Data 7 256 130", "Close_Port 7",
                          "Locate_Device 1 0", "USB_Status 7", "Close_Port 7", "unload"}}),
                   "USB: read failed: " + kGone},
        ReasonCase{"ReadThenNotFound",
                   kOnePrinter + "Read_Data -1 errno=19\nLocate_Device 0 errno=19",
                   "1\n5\n99\n\n",
                   {},
                   TableA({{4711, 0x0101}}) + M + "Read Error from USB port...... \n" +
                       kNothingRead + M + kPrinterNotFound + M + kExitPrompt,
                   Join({kOpened,
                         {"USB_Status 7", "Read_Data 7 256 130", "Close_Port 7",
                          "Locate_Device 1 0", "unload"}}),
                   "USB: read failed: " + kGone +
                       "USB: cannot open printer 0: No such device; the printer has gone since "
                       "the last scan: scan again (choice 7)\n"},
        ReasonCase{
            "HpFileStopsAtTheGap",
            kOnePrinter + "Write_Data 128\nWrite_Data -1 errno=19",
            "2\n4\n99\n\n",
            {},
            TableA({{4711, 0x0101}}) + M + kWriteMenu + PartialSend(128, 300) + M + kExitPrompt,
            Join({kOpened,
                  {"USB_Status 7", "Write_Data 7 128 1 " + Hex(std::string(128, 'H')),
                   "Write_Data 7 128 1 " + Hex(std::string(128, 'H')), "Close_Port 7", "unload"}}),
            "USB: write of 128 bytes failed: " + kGone},
        // Each failed ticket line keeps its message; the reason is given once.
        ReasonCase{"TicketLinesEachReported",
                   kOnePrinter + "Write_Data -1 errno=19",
                   "2\n3\n99\n\n",
                   {},
                   TableA({{4711, 0x0101}}) + M + kWriteMenu + TicketWriteErrors() + M +
                       kExitPrompt,
                   Join({kOpened, {"USB_Status 7"}, TicketWrites(), {"Close_Port 7", "unload"}}),
                   "USB: write failed: " + kGone},
        // A printer that takes nothing: every line keeps its message, but one reason is
        // enough; the printer stays open for the next pass, which says it once more.
        ReasonCase{"TicketLinesTimingOut",
                   kOnePrinter + "Write_Data -1 errno=110",
                   "2\n3\n2\n1\nA\n99\n\n",
                   {},
                   TableA({{4711, 0x0101}}) + M + kWriteMenu + TicketWriteErrors() + M +
                       kWriteMenu + kEnterText + kWriteError + M + kExitPrompt,
                   Join({kOpened,
                         {"USB_Status 7"},
                         TicketWrites(),
                         {"USB_Status 7", "Write_Data 7 1 1 41", "Close_Port 7", "unload"}}),
                   "USB: write failed: Connection timed out; the printer did not answer within "
                   "the time-out\n"
                   "USB: write failed: Connection timed out; the printer did not answer within "
                   "the time-out\n"},
        // A status request that gets no answer twice from a printer that is gone.
        ReasonCase{"StatusThenReopened",
                   kOnePrinter + "USB_Status -1 errno=19\nUSB_Status -1 errno=19\nUSB_Status 24",
                   "5\n5\n99\n\n",
                   {},
                   TableA({{4711, 0x0101}}) + M + "\nNo Response from Printer\n" + M +
                       "\nPrinter Ready\n" + M + kExitPrompt,
                   Join({kOpened,
                         {"USB_Status 7", "USB_Status 7", "Close_Port 7", "Locate_Device 1 0",
                          "USB_Status 7", "Close_Port 7", "unload"}}),
                   "USB: status request failed: " + kGone},
        // A time-out is no loss: the printer stays open.
        ReasonCase{"TimedOutWriteKeepsThePrinterOpen",
                   kOnePrinter + "Write_Data -1 errno=110",
                   "2\n1\nA\n5\n99\n\n",
                   {},
                   TableA({{4711, 0x0101}}) + M + kWriteMenu + kEnterText + kWriteError + M +
                       "\nPrinter Ready\n" + M + kExitPrompt,
                   Join({kOpened,
                         {"USB_Status 7", "Write_Data 7 1 1 41", "USB_Status 7", "Close_Port 7",
                          "unload"}}),
                   "USB: write failed: Connection timed out; the printer did not answer within "
                   "the time-out\n"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace usbcon_test
