// The main menu of usbcon on one attached printer (serial number 4711, handle 7): every
// choice, what it prints and which library calls it makes, and the answers that end it.
#include "session_case.h"
#include "zarvo/common/test_ticket.h"

#include <string>

namespace usbcon_test {
namespace {

// Runs usbcon as a whole program against a scripted library and states the screen text and library
// calls each session must produce. SendText, SendValue, StatusCase, SerialCase and Quits all build
// on OnePrinter, which puts the start-up in front, so a case describes just what follows it.
// Script answers are used per library entry in the order written, and the last one repeats for
// further calls. Lines added by a case therefore govern calls made after the start-up. Expected
// output holds one menu text for each time the menu is shown, then the exit prompt.
const std::string M = Menu(4711);

// A session on one printer; output and calls are those after the start-up.
SessionCase OnePrinter(std::string name, std::string script, std::string input, std::string output,
                       std::vector<std::string> calls,
                       std::map<std::string, std::string> files = {}) {
    // The first two script lines feed the start-up: the scan finds printer 4711 and the open
    // returns handle 7. A case that adds "Locate_Device 8" thus sets the result of the second
    // open, not the first. The members are filled by position, so this order must follow
    // SessionCase.
    return {std::move(name),
            "ordinal_9 1 4711:0x0101\nLocate_Device 7\n" + script,
            std::move(input),
            TableA({{4711, 0x0101}}) + output,
            Join({kBindAndScan, {"Locate_Device 1 0"}, calls}),
            std::move(files)};
}

// A session that still holds handle 7 at its end closes it before the library is unloaded. Cases
// that end with another handle, or with none, spell out their own last calls.
const std::vector<std::string> kClose = {"Close_Port 7", "unload"};

// The case supplies count, characters and hex separately, because they need not agree: a count of
// -1 can stand over two dumped bytes. Each byte in hex carries its own trailing blank, so together
// with the blank added here the line ends in two.
std::string Dump(int count, const std::string& characters, const std::string& hex) {
    return "\n\nThe buffer contains " + std::to_string(count) + " Byte(s) of Data." +
           "\n\nCharacter Response   = " + characters + "\n\nHexadecimal Response = " + hex + " \n";
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

class Reading : public testing::TestWithParam<SessionCase> {};
// The reply is read only after the status request says the printer is ready; otherwise the status
// text takes the place of the dump.
TEST_P(Reading, ShowsTheReply) {
    ExpectSession(GetParam());
}

// The status request comes first, then the read on the same handle. A printer that is not ready
// gets the first of these calls alone.
const std::vector<std::string> kReadCalls = {"USB_Status 7", "Read_Data 7 256 130"};

// The first byte is dropped and the count is one less than the bytes read: 06 41 9c gives 2 and
// the hex 41 9c. With a leading zero byte the count becomes -1, yet both later bytes are dumped.
// Hex digits are not padded, so 0a appears as a. The double's count of 300 is cut to 256, which
// leaves 255 bytes after the drop. A failed read prints its error and then the same text as an
// empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reading,
    testing::Values(
        OnePrinter("FirstByteIsNeverShown", "Read_Data 3 06 41 9c", "1\n99\n\n",
                   M + Dump(2, "A ", "41 9c ") + M + kExitPrompt, Join({kReadCalls, kClose})),
        OnePrinter("ZeroFirstByteCountsMinusOneButIsStillDumped", "Read_Data 3 00 41 42",
                   "1\n99\n\n", M + Dump(-1, "AB", "41 42 ") + M + kExitPrompt,
                   Join({kReadCalls, kClose})),
        OnePrinter("BytesOutsidePrintableAsciiShowAsBlanks", "Read_Data 6 06 1b 7f 20 7e 0a",
                   "1\n99\n\n", M + Dump(5, "   ~ ", "1b 7f 20 7e a ") + M + kExitPrompt,
                   Join({kReadCalls, kClose})),
        OnePrinter("NothingRead", "Read_Data 0", "1\n99\n\n", M + kNothingRead + M + kExitPrompt,
                   Join({kReadCalls, kClose})),
        OnePrinter("ReadError", "Read_Data -1", "1\n99\n\n",
                   M + "Read Error from USB port...... \n" + kNothingRead + M + kExitPrompt,
                   Join({kReadCalls, kClose})),
        OnePrinter("CountAbove256IsTakenAs256", "Read_Data 300 41*256", "1\n99\n\n",
                   M + Dump(255, std::string(255, 'A'), Repeat("41 ", 255)) + M + kExitPrompt,
                   Join({kReadCalls, kClose})),
        OnePrinter("PrinterNotReadyIsNotRead", "USB_Status 32", "1\n99\n\n",
                   M + "\nPrinter Out of Paper\n" + M + kExitPrompt,
                   Join({{"USB_Status 7"}, kClose}))),
    CaseName);

class Status : public testing::TestWithParam<SessionCase> {};
// An answer of -1 counts as no answer and earns one second request; a first answer of another
// value is final.
TEST_P(Status, IsAskedOnceMoreOnlyAfterNoAnswer) {
    ExpectSession(GetParam());
}

// Each answer becomes both a script line and an expected call, so {-1, 24} expects two requests.
// As the double would go on repeating -1, the call list is what proves that {-1, -1} stops at two.
SessionCase StatusCase(std::string name, std::vector<int> answers, std::string message) {
    std::string script;
    std::vector<std::string> calls;
    for (int answer : answers) {
        script += "USB_Status " + std::to_string(answer) + "\n";
        calls.push_back("USB_Status 7");
    }
    return OnePrinter(std::move(name), script, "5\n99\n\n", M + message + M + kExitPrompt,
                      Join({calls, kClose}));
}

// 24, 32 and 16 have texts of their own, while 8 has none and is shown as a number. The second
// answer is judged just like a first one, and the missed request leaves no trace on the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, Status,
    testing::Values(StatusCase("Ready", {24}, "\nPrinter Ready\n"),
                    StatusCase("ReadyAfterNoAnswer", {-1, 24}, "\nPrinter Ready\n"),
                    StatusCase("OutOfPaper", {32}, "\nPrinter Out of Paper\n"),
                    StatusCase("PaperJammed", {16}, "\nPrinter Paper Jammed\n"),
                    StatusCase("NoAnswerTwice", {-1, -1}, "\nNo Response from Printer\n"),
                    StatusCase("OtherValueIsShownAsNumber", {8}, "\nStatus = 8\n"),
                    StatusCase("OtherValueAfterNoAnswer", {-1, 8}, "\nStatus = 8\n")),
    CaseName);

class Writing : public testing::TestWithParam<SessionCase> {};
// One status request precedes the first write and covers all the writes of that choice, be it a
// single text, the ticket or the file.
TEST_P(Writing, SendsWhatWasTyped) {
    ExpectSession(GetParam());
}

// The text is one whole typed line, outer blanks included, and it is sent without its line end. An
// empty line still makes a write, of length zero.
SessionCase SendText(std::string name, const std::string& text, std::string sent) {
    return OnePrinter(std::move(name), "", "2\n1\n" + text + "\n99\n\n",
                      M + kWriteMenu + kEnterText + M + kExitPrompt,
                      Join({{"USB_Status 7", WriteCall(7, sent)}, kClose}));
}

// The typed number is cut to its low 8 bits: 321 is 256 + 65, so the byte sent is 65, the letter
// A. A low byte of zero gives a write of length zero, which is why 256 expects empty text, and -1
// gives ff.
SessionCase SendValue(std::string name, const std::string& value, std::string sent) {
    return OnePrinter(std::move(name), "", "2\n2\n" + value + "\n99\n\n",
                      M + kWriteMenu + kEnterValue + M + kExitPrompt,
                      Join({{"USB_Status 7", WriteCall(7, sent)}, kClose}));
}

// Each ticket entry is a write of its own, in table order and with nothing added between entries.
std::vector<std::string> TicketWrites() {
    std::vector<std::string> calls;
    for (std::string_view text : zarvo::TestTicket) {
        calls.push_back(WriteCall(7, std::string(text)));
    }
    return calls;
}

// 300 bytes make two chunks of 128 and a last one of 44. As 128 * 7 = 896 = 3 * 256 + 128, each
// byte of the second chunk differs by 128 from its counterpart in the first, so a repeated or
// swapped chunk shows up in the calls.
std::string HpFile() {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // The cast keeps the low 8 bits: i = 19 gives 133, which has the high bit set, and i = 37
        // gives 259, which becomes 3.
        bytes += static_cast<char>(i * 7); // zero bytes and bytes with the high bit included
    }
    return bytes;
}

// A failed write ends the file but not the ticket: the ticket goes through its 25 entries with an
// error for each, while the file reports 128 of 300 bytes sent. The status is requested even when
// hp_id.prn is missing. A printer that is not ready is reported after the text has been typed, and
// the text is then dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Writing,
    testing::Values(
        SendText("Text", "<RC300,20><F12>HELLO", "<RC300,20><F12>HELLO"),
        SendText("TextKeepsItsBlanks", "  two  blanks  ", "  two  blanks  "),
        SendText("EmptyTextIsAWriteOfLengthZero", "", ""),
        SendText("TextOf256Characters", std::string(256, 'z'), std::string(256, 'z')),
        SendValue("ByteValue", "65", "A"), SendValue("ByteValueKeepsItsLow8Bits", "321", "A"),
        SendValue("ByteValue256IsAWriteOfLengthZero", "256", ""),
        SendValue("ByteValueMinusOneIsFF", "-1", "\xff"),
        OnePrinter("RestOfTheWriteChoiceLineIsNotTheText", "", "2\n1 more words\nHi\n99\n\n",
                   M + kWriteMenu + kEnterText + M + kExitPrompt,
                   Join({{"USB_Status 7", WriteCall(7, "Hi")}, kClose})),
        OnePrinter("WriteFailure", "Write_Data -1", "2\n1\nHi\n99\n\n",
                   M + kWriteMenu + kEnterText + kWriteError + M + kExitPrompt,
                   Join({{"USB_Status 7", WriteCall(7, "Hi")}, kClose})),
        OnePrinter("PrinterNotReadyIsSentNothing", "USB_Status 16", "2\n1\nHi\n99\n\n",
                   M + kWriteMenu + kEnterText + "\nPrinter Paper Jammed\n" + M + kExitPrompt,
                   Join({{"USB_Status 7"}, kClose})),
        OnePrinter("TestTicket", "", "2\n3\n99\n\n", M + kWriteMenu + M + kExitPrompt,
                   Join({{"USB_Status 7"}, TicketWrites(), kClose})),
        OnePrinter("TestTicketGoesOnAfterFailedWrites", "Write_Data -1", "2\n3\n99\n\n",
                   M + kWriteMenu + Repeat(kWriteError, 25) + M + kExitPrompt,
                   Join({{"USB_Status 7"}, TicketWrites(), kClose})),
        OnePrinter("HpTestFileInChunksOf128", "", "2\n4\n99\n\n", M + kWriteMenu + M + kExitPrompt,
                   Join({{"USB_Status 7", WriteCall(7, HpFile().substr(0, 128)),
                          WriteCall(7, HpFile().substr(128, 128)),
                          WriteCall(7, HpFile().substr(256))},
                         kClose}),
                   {{"hp_id.prn", HpFile()}}),
        // Nothing after the gap is sent, so the printer never prints a file with a hole.
        OnePrinter("HpTestFileStopsAtTheFirstPieceNotTaken",
                   "Write_Data 128\nWrite_Data -1 errno=110", "2\n4\n99\n\n",
                   M + kWriteMenu + PartialSend(128, 300) + M + kExitPrompt,
                   Join({{"USB_Status 7", WriteCall(7, HpFile().substr(0, 128)),
                          WriteCall(7, HpFile().substr(128, 128))},
                         kClose}),
                   {{"hp_id.prn", HpFile()}}),
        OnePrinter("HpTestFileMissing", "", "2\n4\n99\n\n",
                   M + kWriteMenu + "\nUnable to find hp_id.prn" + M + kExitPrompt,
                   Join({{"USB_Status 7"}, kClose}))),
    CaseName);

class Timeouts : public testing::TestWithParam<SessionCase> {};
TEST_P(Timeouts, AreSetAsTyped) {
    ExpectSession(GetParam());
}

// The two values are independent: "soon" costs the read time-out its call, but the write time-out
// is still asked for and set. Zero and negative numbers reach the library as typed. No status
// request is made, since setting a time-out needs an open printer, not a ready one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timeouts,
    testing::Values(OnePrinter("ReadThenWrite", "", "4\n500\n1500\n99\n\n",
                               M + kEnterReadTimeout + kEnterWriteTimeout + M + kExitPrompt,
                               Join({{"Timeout_Port r 500", "Timeout_Port w 1500"}, kClose})),
                    OnePrinter("WithoutRangeCheck", "", "4\n-1\n0\n99\n\n",
                               M + kEnterReadTimeout + kEnterWriteTimeout + M + kExitPrompt,
                               Join({{"Timeout_Port r -1", "Timeout_Port w 0"}, kClose})),
                    OnePrinter("NotANumberLeavesThatOneUnset", "", "4\nsoon\n1500\n99\n\n",
                               M + kEnterReadTimeout + kNotANumber + kEnterWriteTimeout + M +
                                   kExitPrompt,
                               Join({{"Timeout_Port w 1500"}, kClose}))),
    CaseName);

class SerialNumber : public testing::TestWithParam<SessionCase> {};
TEST_P(SerialNumber, ShowsTheDigitsOfTheDescriptor) {
    ExpectSession(GetParam());
}

// The hexadecimal digits are a USB setup packet that asks for string descriptor 3. Its last two
// bytes, 16 00, are the length with the low byte first, 0x0016 = 22, and must agree with the 22
// passed as the buffer length.
const std::vector<std::string> kControlCalls = {"USB_Control 7 22 8006030300001600"};

// The answer starts with the decimal return value, followed by the descriptor's bytes in
// hexadecimal.
SessionCase SerialCase(std::string name, std::string answer, std::string shown) {
    return OnePrinter(std::move(name), "USB_Control " + answer, "6\n99\n\n",
                      M + shown + M + kExitPrompt, Join({kControlCalls, kClose}));
}

// A string descriptor holds its length, its type 03 and then two bytes per character; letters are
// skipped, so A1B2C3 shows 123. The length byte decides, not the return value: 06 covers the
// characters at offsets 2 and 4, so the 3 at offset 6 is left out although 22 was returned. With
// 80 no digit is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialNumber,
    testing::Values(SerialCase("DigitsOnly", "14 0e 03 41 00 31 00 42 00 32 00 43 00 33 00",
                               "\nSerial Number = 123\n"),
                    SerialCase("LengthByteEndsTheText", "22 06 03 31 00 32 00 33 00",
                               "\nSerial Number = 12\n"),
                    SerialCase("LengthByteOf128OrMoreShowsNoDigits", "22 80 03 31 00 32 00",
                               "\nSerial Number = \n"),
                    SerialCase("Failure", "-1", kNothingRead)),
    CaseName);

class PrinterChoice : public testing::TestWithParam<SessionCase> {};
TEST_P(PrinterChoice, OpensAndScans) {
    ExpectSession(GetParam());
}

// Choices 3 and 7 close the open handle before they do anything else. After a failed open the menu
// keeps the serial number, and choices 1 and 4 each try the open again before giving up. When a
// scan has found nothing, choice 1 makes no library call at all. A scan that finds two printers
// opens the first, hence Menu(5). With no handle open at the end, only the unload remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterChoice,
    testing::Values(
        OnePrinter("SinglePrinterIsReopenedWithoutAQuestion", "Locate_Device 8", "3\n99\n\n",
                   M + M + kExitPrompt,
                   {"Close_Port 7", "Locate_Device 1 0", "Close_Port 8", "unload"}),
        // Choice 6 then passes handle 0 as it is, and the library's failure is shown.
        OnePrinter("FailedReopenLeavesNoPrinterOpen", "Locate_Device 0", "3\n1\n6\n99\n\n",
                   M + "Unable to open printer # 4711\n" + M + kPrinterNotFound + M + kNothingRead +
                       M + kExitPrompt,
                   {"Close_Port 7", "Locate_Device 1 0", "Locate_Device 1 0",
                    "USB_Control 0 22 8006030300001600", "unload"}),
        OnePrinter("ScanAgainFindingNothing", "ordinal_9 0", "7\n1\n99\n\n",
                   M + kNoPrinterAtScan + Menu(0) + kNoPrinterToChoose + kPrinterNotFound +
                       Menu(0) + kExitPrompt,
                   {"Close_Port 7", "ordinal_9", "unload"}),
        OnePrinter("ScanAgainFindingTwo", "ordinal_9 2 5:0x0001 6:0x0102\nLocate_Device 9",
                   "7\n99\n\n", M + TableA({{5, 0x0001}, {6, 0x0102}}) + Menu(5) + kExitPrompt,
                   {"Close_Port 7", "ordinal_9", "Locate_Device 1 0", "Close_Port 9", "unload"}),
        OnePrinter("TimeoutsWithNoPrinterAskNothing", "Locate_Device 0", "3\n4\n99\n\n",
                   M + "Unable to open printer # 4711\n" + M + kPrinterNotFound + M + kExitPrompt,
                   {"Close_Port 7", "Locate_Device 1 0", "Locate_Device 1 0", "unload"})),
    CaseName);

class MenuAnswers : public testing::TestWithParam<SessionCase> {};
TEST_P(MenuAnswers, EndTheProgramOrThePass) {
    ExpectSession(GetParam());
}

// The calls are just the closing ones, so a case also fails if its input causes a status request,
// a write or a time-out call.
SessionCase Quits(std::string name, std::string input, std::string output) {
    return OnePrinter(std::move(name), "", std::move(input), M + output + kExitPrompt, kClose);
}

// At the write menu 0, 5 and 99 end the program, whereas an answer that is not a number leads back
// to the main menu. The line of 300 nines must be discarded whole, or its remainder would be taken
// as the next menu answer. End of input at a prompt ends the program with the printer closed as
// usual. The last case needs OnePrinter because the read time-out has already been set when the
// input runs out.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuAnswers,
    testing::Values(
        Quits("Zero", "0\n\n", ""), Quits("Nine", "9\n\n", ""), Quits("NinetyNine", "99\n\n", ""),
        Quits("Negative", "-4\n\n", ""), Quits("EightShowsTheMenuAgain", "8\n99\n\n", M),
        Quits("WriteMenuNinetyNineEndsTheProgram", "2\n99\n\n", kWriteMenu),
        Quits("WriteMenuZeroEndsTheProgram", "2\n0\n\n", kWriteMenu),
        Quits("WriteMenuFiveEndsTheProgram", "2\n5\n\n", kWriteMenu),
        Quits("NotANumberAtTheMenuShowsItAgain", "hello\n99\n\n", kNotANumber + M),
        Quits("NumberTooLargeIsNotANumber", "99999999999\n99\n\n", kNotANumber + M),
        Quits("NotANumberAtTheWriteMenu", "2\nthree\n99\n\n", kWriteMenu + kNotANumber + M),
        Quits("NotANumberAsByteValueSendsNothing", "2\n2\nA\n99\n\n",
              kWriteMenu + kEnterValue + kNotANumber + M),
        Quits("TextTooLongIsNotSentAndDoesNotLeak", "2\n1\n" + std::string(300, '9') + "\n99\n\n",
              kWriteMenu + kEnterText + kTextTooLong + M),
        Quits("EndOfInputAtTheMenu", "", ""), Quits("EndOfInputAtTheWriteMenu", "2\n", kWriteMenu),
        Quits("EndOfInputAtTheText", "2\n1\n", kWriteMenu + kEnterText),
        Quits("EndOfInputAtTheByteValue", "2\n2\n", kWriteMenu + kEnterValue),
        Quits("EndOfInputAtTheReadTimeout", "4\n", kEnterReadTimeout),
        OnePrinter("EndOfInputAtTheWriteTimeout", "", "4\n5\n",
                   M + kEnterReadTimeout + kEnterWriteTimeout + kExitPrompt,
                   Join({{"Timeout_Port r 5"}, kClose}))),
    CaseName);

} // namespace
} // namespace usbcon_test
