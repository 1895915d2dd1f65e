// Start-up of usbcon: binding libzarvo.so, the first scan and its list, and the exit sequence
// of a start-up that found nothing to work with.
#include "usbcon_runner.h"
#include "usbcon_texts.h"

#include <gtest/gtest.h>

namespace usbcon_test {
namespace {

// One row of the start-up table. The name becomes the last part of the test's name, so it must be
// unique and made of letters, digits and underscores. The calls are compared in order and in full,
// down to the closing "unload".
struct StartUpCase {
    const char* name;
    std::string script;
    std::string input;
    std::string output;
    std::vector<std::string> calls;
};

// GoogleTest prints the parameter through this when a case fails; without it the struct would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const StartUpCase& c) {
    return out << c.name;
}

class StartUp : public testing::TestWithParam<StartUpCase> {};

TEST_P(StartUp, PrintsAndCallsExactly) {
    const StartUpCase& c = GetParam();
    const RunResult run = RunUsbcon(Session(c.script, c.input));
    // Stops here on a time-out, since the output would then be cut short and the exit status still
    // -1, and the checks below would only add noise.
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

// The last row has three hex digits and an id that ModelText does not know, so it is expected as
// "0x01f2" with a single space for its name.
const std::vector<Row> kThreeModels = {{101, 0x0001}, {-5, 0x0102}, {2147483647, 0x1f2}};

// The script announces 500 printers but describes one. The expected list has rows 0 to 126: the
// first as described, the other 126 with serial number 0 and product id "0x0000".
std::vector<Row> ClampedRows() {
    std::vector<Row> rows(127, Row{0, 0});
    rows[0] = {9, 0x0101};
    return rows;
}

// A start-up that reaches the menu is typed "99" and then an empty line for the exit prompt; one
// that fails gets at most the empty line. The number scripted for Locate_Device is the handle
// expected back in Close_Port: 7 gives "Close_Port 7", while 0 means the open failed and no close
// is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    testing::Values(
        StartUpCase{"NoPrinterShowsNoTableAndNoMenu", "ordinal_9 0", "\n",
                    kNoPrinterAtScan + kExitPrompt, Join({kBindAndScan, {"unload"}})},
        StartUpCase{"OnePrinterIsListedAndOpenedAsRowZero",
                    "ordinal_9 1 4711:0x0101\nLocate_Device 7", "99\n\n",
                    TableA({{4711, 0x0101}}) + Menu(4711) + kExitPrompt,
                    Join({kBindAndScan, {"Locate_Device 1 0", "Close_Port 7", "unload"}})},
        StartUpCase{"ModelNamesSignedSerialsAndShortProductIds",
                    "ordinal_9 3 101:0x0001 -5:0x0102 2147483647:0x1f2\nLocate_Device 3", "99\n\n",
                    TableA(kThreeModels) + Menu(101) + kExitPrompt,
                    Join({kBindAndScan, {"Locate_Device 1 0", "Close_Port 3", "unload"}})},
        StartUpCase{"ProductIdOfMoreThanFourDigitsShowsThemAll",
                    "ordinal_9 1 1:0x12345\nLocate_Device 3", "99\n\n",
                    TableA({{1, 0x12345}}) + Menu(1) + kExitPrompt,
                    Join({kBindAndScan, {"Locate_Device 1 0", "Close_Port 3", "unload"}})},
        // The menu still runs: the printers are known, only opening failed.
        StartUpCase{
            "RowZeroThatDoesNotOpen", "ordinal_9 2 11:0x0101 12:0x0102\nLocate_Device 0", "99\n\n",
            TableA({{11, 0x0101}, {12, 0x0102}}) + kNoPrinterAtScan + Menu(11) + kExitPrompt,
            Join({kBindAndScan, {"Locate_Device 1 0", "unload"}})},
        StartUpCase{"CountAboveTheTableIsTakenAs127", "ordinal_9 500 9:0x0101\nLocate_Device 4",
                    "99\n\n", TableA(ClampedRows()) + Menu(9) + kExitPrompt,
                    Join({kBindAndScan, {"Locate_Device 1 0", "Close_Port 4", "unload"}})},
        StartUpCase{"NegativeCountIsNoPrinter", "ordinal_9 -3 9:0x0101", "\n",
                    kNoPrinterAtScan + kExitPrompt, Join({kBindAndScan, {"unload"}})},
        StartUpCase{"ProcAddressFailing",
                    "proc_address 1",
                    "\n",
                    "Unable to Initialize/Register DLL routines....\n" + kExitPrompt,
                    {"proc_address own-module", "unload"}},
        StartUpCase{"OperationLeftUnsetCountsAsRegistrationFailure",
                    "unbound USB_Status",
                    "\n",
                    "Unable to Initialize/Register DLL routines....\n" + kExitPrompt,
                    {"proc_address own-module", "unload"}},
        StartUpCase{"GetHandleFailingShowsTheSystemErrorNumber",
                    "Get_Handle 0 errno=13",
                    "\n",
                    "Unable to Get Handle.... Error = 13\n" + kExitPrompt,
                    {"proc_address own-module", "Get_Handle var", "unload"}},
        StartUpCase{"EndOfInputAfterAFailedStartUpDoesNotWait", "ordinal_9 0", "",
                    kNoPrinterAtScan + kExitPrompt, Join({kBindAndScan, {"unload"}})}),
    [](const testing::TestParamInfo<StartUpCase>& info) { return info.param.name; });

} // namespace
} // namespace usbcon_test
