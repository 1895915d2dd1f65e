// usbcon while Zarvo printers are plugged in and unplugged on a testbed machine of the test's
// own: each is told on standard error while the menu waits for its answer, and nothing else
// changes (the printer table changes at a scan, choice 7).
#include "testbed.h"
#include "usbcon_runner.h"
#include "usbcon_texts.h"

#include <chrono>
#include <gtest/gtest.h>

namespace usbcon_test {
namespace {

using zarvo::devices::testing::Testbed;
using zarvo::devices::testing::ZarvoVendorText;

// A plug or unplug is told within 1 s of the kernel's event; the checks allow as much again
// for a loaded machine (the cue that sees the line reads usbcon's output as it comes).
constexpr auto kToldWithin = std::chrono::milliseconds(1000 + 1000);

TEST(PluggingWhileTheMenuWaits, EachIsOneLineOnStandardError) {
    Testbed bed; // usbcon inherits it, and the preload
    std::string printer;
    using Clock = std::chrono::steady_clock;
    Clock::time_point plugged, pluggedTold, unplugged, unpluggedTold;
    RunOptions options = Session("ordinal_9 1 4711:0x0101\nLocate_Device 7\n", "99\n");
    options.holdInputAtExitPrompt = true;
    options.cues = {
        {kExitPrompt,
         [&] {
             plugged = Clock::now();
             printer =
                 bed.AddUsbDevice("2-1", ZarvoVendorText(), "0101", "Model 63", "ZV00123401", 2, 5);
         }},
        {" plugged in; choice 7 lists it\n",
         [&] {
             pluggedTold = Clock::now();
             unplugged = Clock::now();
             bed.Unplug(printer);
         }},
        {" unplugged\n", [&] { unpluggedTold = Clock::now(); }},
    };
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.output, TableA({{4711, 0x0101}}) + Menu(4711) + kExitPrompt);
    EXPECT_EQ(run.errors, "USB printer ZV00123401 plugged in; choice 7 lists it\n"
                          "USB printer ZV00123401 unplugged\n");
    EXPECT_TRUE(run.waitedAtExitPrompt) << "a line ended the wait for Enter";
    EXPECT_LT(pluggedTold - plugged, kToldWithin);
    EXPECT_LT(unpluggedTold - unplugged, kToldWithin);
    EXPECT_EQ(run.exitStatus, 0);
}

} // namespace
} // namespace usbcon_test
