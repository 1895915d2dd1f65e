// usbcon's command line is answered before anything else: no library, no scan, no prompt.
#include "usbcon_runner.h"

#include <gtest/gtest.h>

namespace usbcon_test {
namespace {

TEST(UsbconCommandLine, AnswersBeforeTheLibraryIsLoaded) {
    // Output is compared only by its start, since the rest of the help and the version may change,
    // while the error text must match in full.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string outputStart;
        std::string errors;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: usbcon [OPTION]...\n", ""},
        {{"--version"}, 0, "usbcon (Zarvo printer kit) ", ""},
        {{"--scan"},
         2,
         "",
         "usbcon: unknown option '--scan'\nTry 'usbcon --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        // Script and input are both empty, so the program has nothing to read if it asks a
        // question.
        RunOptions options = Session("", "");
        options.arguments = c.arguments;
        const RunResult run = RunUsbcon(options);
        ASSERT_FALSE(run.timedOut) << c.arguments[0];
        EXPECT_EQ(run.exitStatus, c.status) << c.arguments[0];
        EXPECT_EQ(run.output.substr(0, c.outputStart.size()), c.outputStart) << run.output;
        EXPECT_EQ(run.output.find("Device #"), std::string::npos) << "no scan: " << run.output;
        EXPECT_EQ(run.output.find("Press"), std::string::npos) << "no exit prompt";
        // The double logs "unload" when it is unloaded, even if none of its functions was called,
        // so an empty log shows it was not loaded at all.
        EXPECT_TRUE(run.calls.empty()) << c.arguments[0] << ": the library was used";
        EXPECT_EQ(run.errors, c.errors);
    }
    // A further run for the body of the help, of which the loop above checked only the first line.
    RunOptions help = Session("", "");
    help.arguments = {"--help"};
    const std::string text = RunUsbcon(help).output;
    for (const char* needle :
         {"--version", "ZARVO_USB_VENDOR", "libzarvo.so", "hp_id.prn", "usbcon(1)"}) {
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
    }
}

} // namespace
} // namespace usbcon_test
