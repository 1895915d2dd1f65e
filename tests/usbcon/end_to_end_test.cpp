// usbcon over the real libzarvo.so and libusb, against the kit's virtual USB printer (serial
// number string ZV00123401, product id 0x0101): a session from the scan to the exit.
#include "usbcon_runner.h"
#include "usbcon_texts.h"

#include <gtest/gtest.h>

namespace usbcon_test {
namespace {

// Byte 0 of a reply from the library is its length, so the printer's one-byte answer shows
// as one byte of data.
std::string OneByteReply(const std::string& hex) {
    return "\n\nThe buffer contains 1 Byte(s) of Data.\n\nCharacter Response   =  "
           "\n\nHexadecimal Response = " +
           hex + "  \n";
}

TEST(EndToEnd, SessionOnTheVirtualUsbPrinter) {
    RunOptions options;
    options.program = VirtualPrinterProgram();
    options.arguments = {"usb", "--", UsbconProgram().string()};
    options.libraryPath = ""; // the library of the build, through usbcon's run path
    // Status; "<S1>" and its answer X-On; the test ticket, whose "<p>" is answered with an
    // ACK; the factory serial number; exit.
    options.input = "5\n2\n1\n<S1>\n1\n2\n3\n1\n6\n99\n\n";
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output;

    const std::string menu = Menu(123401);
    EXPECT_EQ(run.output, TableA({{123401, 0x0101}}) + menu + "\nPrinter Ready\n" + menu +
                              kWriteMenu + kEnterText + menu + OneByteReply("11") + menu +
                              kWriteMenu + menu + OneByteReply("6") + menu +
                              "\nSerial Number = 00123401\n" + menu + kExitPrompt);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

// A session taken by the tap at a site: the printer answered "<S1>" with two bytes, but only
// 700 ms later, after usbcon's read had given up (its time-out is 500 ms), and it ran out of
// paper with the form feed. Replayed, usbcon reads nothing, then the answer, and finds the
// printer out of paper. Where usbcon sends other bytes, the face says so and the record
// answers nothing more.
TEST(EndToEnd, ARecordedSessionReplayedOnTheVirtualUsbPrinter) {
    const std::string session =
        "2026-12-21T21:43:05.000000+01:00 = serial-number \"ZV00123401\"\n"
        "2026-12-21T21:43:06.000000+01:00 > 4 3c53313e \"<S1>\"\n"
        "2026-12-21T21:43:06.700000+01:00 < 2 1011 \"\\x10\\x11\" 16 Out of Tickets, 17 X-On\n"
        "2026-12-21T21:43:07.000000+01:00 > 3 3c703e \"<p>\"\n"
        "2026-12-21T21:43:07.000000+01:00 = status 32 out-of-paper\n";
    RunOptions options;
    options.program = VirtualPrinterProgram();
    options.arguments = {"usb", "--replay", "session.txt", "--", UsbconProgram().string()};
    options.libraryPath = "";
    options.files = {{"session.txt", session}};
    options.input = "5\n2\n1\n<S1>\n1\n1\n2\n1\n<p>\n5\n99\n\n";
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output;
    const std::string menu = Menu(123401);
    EXPECT_EQ(run.output,
              TableA({{123401, 0x0101}}) + menu + "\nPrinter Ready\n" + menu + kWriteMenu +
                  kEnterText + menu + "\nNothing was read from port USB\n" + menu +
                  "\n\nThe buffer contains 2 Byte(s) of Data.\n\nCharacter Response   =   "
                  "\n\nHexadecimal Response = 10 11  \n" +
                  menu + kWriteMenu + kEnterText + menu + "\nPrinter Out of Paper\n" + menu +
                  kExitPrompt);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors.find("replay:"), std::string::npos) << run.errors;

    options.input = "2\n1\n<S2>\n1\n99\n\n";
    const RunResult parted = RunUsbcon(options);
    ASSERT_FALSE(parted.timedOut) << parted.output;
    EXPECT_NE(parted.output.find("Nothing was read from port USB"), std::string::npos);
    EXPECT_NE(parted.errors.find("zarvo-virtual-printer usb: printer 0: replay: byte 3 of the "
                                 "program, 0x32, parts from the record (byte 3 of line 2 of "
                                 "session.txt has 0x31 there)\n"),
              std::string::npos)
        << parted.errors;
}

// A scan of a bus without printers still gets a device list from libusb, which must be
// freed; the sanitizer build's leak check says whether it was.
TEST(EndToEnd, NoPrinterOnTheVirtualBusLeavesNothingAllocated) {
    RunOptions options;
    options.program = VirtualPrinterProgram();
    options.arguments = {"usb", "--printers", "0", "--", UsbconProgram().string()};
    options.libraryPath = "";
    options.environment = {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1"};
    options.input.assign(1, '\n'); // not = "\n": GCC 12 -O2 warns of a false overlap
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.output, kNoPrinterAtScan + kExitPrompt);
    EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

} // namespace
} // namespace usbcon_test
