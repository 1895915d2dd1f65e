// Choosing among three attached printers (serial numbers 101, 102, 103): the list, the
// question, which row is opened with which flag, and text typed before the question.
#include "session_case.h"

namespace usbcon_test {
namespace {

// The rows as the tables show them; kThreeScanned below gives the library double the same rows and
// must change with them.
const std::vector<Row> kThree = {{101, 0x0001}, {102, 0x0101}, {103, 0x0102}};
const std::string kThreeScanned = "ordinal_9 3 101:0x0001 102:0x0101 103:0x0102\n";

// Three printers, row 0 opened at start-up as handle 7; later opens answer handle 9.
SessionCase ThreePrinters(std::string name, std::string input, std::string output,
                          std::vector<std::string> calls) {
    // The double repeats an operation's last script line, so every open after the first gets
    // handle 9, however many a case makes.
    return {std::move(name), kThreeScanned + "Locate_Device 7\nLocate_Device 9", std::move(input),
            TableA(kThree) + Menu(101) + output,
            Join({kBindAndScan, {"Locate_Device 1 0"}, calls})};
}

// Three printers and none open: opening row 0 at start-up failed.
SessionCase NoneOpen(std::string name, std::string laterOpens, std::string input,
                     std::string output, std::vector<std::string> calls) {
    // A result of 0 means the open failed. With laterOpens empty that line is also the last one,
    // so every later open fails too.
    return {std::move(name), kThreeScanned + "Locate_Device 0\n" + laterOpens, std::move(input),
            TableA(kThree) + kNoPrinterAtScan + Menu(101) + output,
            Join({kBindAndScan, {"Locate_Device 1 0"}, calls})};
}

class ChoosePrinter : public testing::TestWithParam<SessionCase> {};
TEST_P(ChoosePrinter, OpensTheChosenRow) {
    ExpectSession(GetParam());
}

// Types menu choice 3, the answer, 99 to exit and an empty line for the exit prompt. The row is
// the one expected to open, which need not match the answer: "7" goes with row 0. The open printer
// (handle 7) is closed before the new one is opened with flag 0, and handle 9 is closed at exit.
// With row 2 the menu then shows serial number 103.
SessionCase Chooses(std::string name, std::string answer, int row, std::string extraOutput = "") {
    return ThreePrinters(
        std::move(name), "3\n" + answer + "\n99\n\n",
        TableB(kThree) + extraOutput + Menu(kThree[row].serialNumber) + kExitPrompt,
        {"Close_Port 7", "Locate_Device 0 " + std::to_string(row), "Close_Port 9", "unload"});
}

// In the cases written out in full, the calls show what a failed open leaves behind: the menu
// names the chosen row, but no handle is closed at exit. At the end of input, handle 7 is already
// closed because that happens before the question. In the typed cases the entry comes first and
// the row second: "Hello" then "1 extra" opens row 1 and writes to handle 9, and the value 65 goes
// out as "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoosePrinter,
    testing::Values(
        Chooses("LastRow", "2", 2), Chooses("SameRowAgainIsClosedAndReopened", "0", 0),
        Chooses("NumberPastTheListPicksRowZero", "7", 0),
        Chooses("NegativeNumberPicksRowZero", "-1", 0),
        Chooses("NotANumberPicksRowZero", "abc", 0, kNotANumber),
        Chooses("RestOfTheAnswerLineIsDiscarded", "1 and more words", 1),
        SessionCase{"OpenFailureNamesTheChosenRow",
                    kThreeScanned + "Locate_Device 7\nLocate_Device 0", "3\n2\n99\n\n",
                    TableA(kThree) + Menu(101) + TableB(kThree) + "Unable to open printer # 103\n" +
                        Menu(103) + kExitPrompt,
                    Join({kBindAndScan,
                          {"Locate_Device 1 0", "Close_Port 7", "Locate_Device 0 2", "unload"}})},
        ThreePrinters("EndOfInputAtTheQuestionOpensNothing", "3\n", TableB(kThree) + kExitPrompt,
                      {"Close_Port 7", "unload"}),
        // The text and the byte value are typed before the question and still go out.
        NoneOpen("TypedTextSurvivesTheQuestion", "Locate_Device 9", "2\n1\nHello\n1 extra\n99\n\n",
                 kWriteMenu + kEnterText + TableB(kThree) + Menu(102) + kExitPrompt,
                 {"Locate_Device 0 1", "USB_Status 9", WriteCall(9, "Hello"), "Close_Port 9",
                  "unload"}),
        NoneOpen("TypedValueSurvivesTheQuestion", "Locate_Device 9", "2\n2\n65\n2\n99\n\n",
                 kWriteMenu + kEnterValue + TableB(kThree) + Menu(103) + kExitPrompt,
                 {"Locate_Device 0 2", "USB_Status 9", WriteCall(9, "A"), "Close_Port 9",
                  "unload"}),
        NoneOpen("ReadWithNoPrinterOpening", "", "1\n1\n99\n\n",
                 TableB(kThree) + kPrinterNotFound + Menu(102) + kExitPrompt,
                 {"Locate_Device 0 1", "unload"})),
    CaseName);

} // namespace
} // namespace usbcon_test
