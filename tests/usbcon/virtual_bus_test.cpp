// usbcon over the real libzarvo.so on the kit's virtual USB printer (serial number string
// ZV00123401, product id 0x0101), driven through the printer's control line while it runs:
// a printer unplugged in the middle of a read or of a 32 KiB send, and a printer that takes
// nothing. Each suite runs under a bus of its own (see CMakeLists.txt); this program runs
// usbcon as its child, so usbcon sees the same virtual bus.
#include "usb_test_support.h"
#include "usbcon_runner.h"
#include "usbcon_texts.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>

namespace usbcon_test {
namespace {

using zarvo::test::VirtualBus;

const std::string M = Menu(123401);
const std::string kTable = TableA({{123401, 0x0101}});
const std::string kGoneAndClosed =
    "No such device; the printer was unplugged or switched off, so it is closed\n";
const std::string kOpenFailsGone = "USB: cannot open printer 0: No such device; the printer "
                                   "has gone since the last scan: scan again (choice 7)\n";

std::string HpFile() {
    std::string bytes(32768, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 13 + (i >> 8));
    }
    return bytes;
}

// usbcon from the build, with its own run path to the real library, and the core's trace on
// standard error so that a test can act at a given call.
RunOptions OnTheBus(std::string input) {
    RunOptions options;
    options.libraryPath = "";
    options.environment = {"ZARVO_DEBUG=1"};
    options.input = std::move(input);
    return options;
}

// The lines usbcon itself gives on standard error, without the trace.
std::string Reasons(const std::string& errors) {
    std::string reasons;
    std::size_t start = 0;
    while (start < errors.size()) {
        const std::size_t end = errors.find('\n', start);
        const std::string line = errors.substr(start, end - start);
        if (line.rfind("USB: ", 0) == 0) {
            reasons += line + "\n";
        }
        start = end == std::string::npos ? errors.size() : end + 1;
    }
    return reasons;
}

// The read waits up to 20 s for a reply; the unplug ends it long before that.
TEST(UnplugMidRead, TheReadFailsThePrinterIsClosedAndTheNextPassFindsItGone) {
    RunOptions options = OnTheBus("4\n20000\n3000\n1\n5\n99\n\n");
    // The status request comes right before the read; the printer goes as the read begins.
    options.cues = {{"port status handle 1: 1 byte, status 24", [] { VirtualBus::Unplug(0); }}};
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = RunUsbcon(options);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.output, kTable + M + kEnterReadTimeout + kEnterWriteTimeout + M +
                              "Read Error from USB port...... \n" + kNothingRead + M +
                              kPrinterNotFound + M + kExitPrompt);
    EXPECT_EQ(Reasons(run.errors), "USB: read failed: " + kGoneAndClosed + kOpenFailsGone);
    EXPECT_NE(run.errors.find("LIBUSB_ERROR_NO_DEVICE"), std::string::npos) << run.errors;
    EXPECT_LT(took, std::chrono::seconds(15)) << "the read waited for its time-out";
    EXPECT_EQ(run.exitStatus, 0);
}

// The printer goes while hp_id.prn is on its way: the file stops at the gap, the line says how
// much went out, and that is exactly what the printer got.
TEST(UnplugMidSend, TheFileStopsAtTheGapAndThePrinterIsClosed) {
    RunOptions options = OnTheBus("2\n4\n5\n99\n\n");
    options.files = {{"hp_id.prn", HpFile()}};
    // Out after the second piece has gone.
    options.cues = {{"128 bytes, time-out 3000 ms: done", [] {}},
                    {"128 bytes, time-out 3000 ms: done", [] { VirtualBus::Unplug(0); }}};
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output;

    const std::regex partial("\nhp_id\\.prn: ([0-9]+) of 32768 bytes sent; the printer took "
                             "no more, so the rest was not sent\\.\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.output, found, partial)) << run.output;
    EXPECT_EQ(found.prefix().str(), kTable + M + kWriteMenu);
    EXPECT_EQ(found.suffix().str(), M + kPrinterNotFound + M + kExitPrompt);
    const std::size_t sent = std::stoul(found[1].str());
    EXPECT_GE(sent, 256u);
    EXPECT_LT(sent, 32768u);
    EXPECT_EQ(sent % 128, 0u) << "a USB piece is taken whole or not at all";

    const std::vector<std::uint8_t> received = VirtualBus::Received(0);
    EXPECT_EQ(received.size(), sent);
    EXPECT_TRUE(std::string(received.begin(), received.end()) == HpFile().substr(0, sent));
    EXPECT_EQ(Reasons(run.errors),
              "USB: write of 128 bytes failed: " + kGoneAndClosed + kOpenFailsGone);
    EXPECT_EQ(run.exitStatus, 0);
}

// A printer that takes nothing: the first piece fails at the write time-out, nothing more is
// tried (not 256 pieces times the time-out), and the printer stays open and ready.
TEST(PrinterOnHold, TheFileStopsAtTheFirstPieceAndThePrinterStaysOpen) {
    VirtualBus::Command("hold 0 on");
    RunOptions options = OnTheBus("4\n500\n300\n2\n4\n5\n99\n\n");
    options.files = {{"hp_id.prn", HpFile()}};
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = RunUsbcon(options);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.output, kTable + M + kEnterReadTimeout + kEnterWriteTimeout + M + kWriteMenu +
                              PartialSend(0, 32768) + M + "\nPrinter Ready\n" + M + kExitPrompt);
    EXPECT_EQ(Reasons(run.errors), "USB: write of 128 bytes failed: Connection timed out; the "
                                   "printer did not answer within the time-out\n");
    EXPECT_NE(run.errors.find("LIBUSB_ERROR_TIMEOUT"), std::string::npos) << run.errors;
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_TRUE(VirtualBus::Received(0).empty());
    EXPECT_EQ(run.exitStatus, 0);
}

} // namespace
} // namespace usbcon_test
