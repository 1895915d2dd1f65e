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
