// usbcon with --log FILE: the header, every answer and every transfer with its bytes, and the
// reasons told on standard error, each line with its time.
#include "logged_texts.h"
#include "usbcon_runner.h"

#include <gtest/gtest.h>
#include <regex>

namespace usbcon_test {
namespace {

using zarvo::testing::LoggedTexts;

TEST(UsbconLog, WritesTheHeaderEveryAnswerAndEveryTransfer) {
    ScratchFolder folder;
    const std::filesystem::path log = folder.path() / "usbcon.log";
    RunOptions options = Session("ordinal_9 1 4711:0x0101\nLocate_Device 7\n"
                                 "Read_Data 3 06 41 9c\n"
                                 "Write_Data 2\nWrite_Data -1 errno=19\n"
                                 "USB_Control 6 06 03 31 00 32 00\n",
                                 "1\n2\n1\nHi\n2\n2\n65\n6\n99\n\n");
    options.arguments = {"--log", log.string()};
    options.environment = {"ZARVO_USB_VENDOR=f5a0", "LC_ALL=C.UTF-8"};
    const RunResult run = RunUsbcon(options);
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0);

    const std::vector<std::string> texts = LoggedTexts(log);
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(std::regex_match(
        texts[0], std::regex(R"(usbcon \S+ started; USB vendor ZARVO_USB_VENDOR=f5a0)")))
        << texts[0];
    const std::vector<std::string> rest(texts.begin() + 1, texts.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "answer: 1", "USB: received status 1 byte: 18",
                        "USB: received 3 bytes: 06 41 9C", "answer: 2", "answer: 1", "answer: Hi",
                        "USB: received status 1 byte: 18", "USB: sent 2 bytes: 48 69", "answer: 2",
                        "answer: 2", "answer: 65", "USB: received status 1 byte: 18",
                        // The library refused the byte: nothing went, and the reason follows.
                        "USB: sent 0 of 1 byte",
                        "USB: write failed: No such device; the printer was unplugged or "
                        "switched off, so it is closed",
                        "answer: 6", "USB: received serial number 6 bytes: 06 03 31 00 32 00",
                        "answer: 99",
                        "answer: ", // Enter at the exit prompt
                    }));
}

} // namespace
} // namespace usbcon_test
