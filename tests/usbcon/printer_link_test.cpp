// The link the test ticket and HP test file senders write through: every write carries the
// buffer the sender hands it, whichever buffer that is.
#include "printer_io.h"
#include "usbcon_state.h"
#include "zarvo/common/test_ticket.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// What the library's Write_Data was given, one entry a call.
std::vector<std::string> written;
std::int32_t writeResult = 0;

std::int32_t RecordWrite(std::int32_t, const std::uint8_t* buffer, std::int32_t length,
                         std::int32_t) {
    written.emplace_back(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return writeResult < 0 ? writeResult : length;
}

class UsbPrinterLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        written.clear();
        writeResult = 0;
        u.library.Write_Data.call = RecordWrite;
        u.currentHandle = 7;
        // A text left over from the menu, which no ticket write may send.
        std::strcpy(reinterpret_cast<char*>(u.ioBuffer.bytes), "typed at the menu");
    }

    static void Put(IoBuffer& buffer, const char* text) {
        ClearIoBuffer(buffer);
        std::strcpy(reinterpret_cast<char*>(buffer.bytes), text);
    }

    UsbconState u;
    UsbPrinterLink link{u};
};

TEST_F(UsbPrinterLinkTest, ATextWriteSendsTheBufferItIsGiven) {
    IoBuffer line{};
    Put(line, "<RC0,0><F3>TICKET");
    link.WriteText(line);
    EXPECT_EQ(written, std::vector<std::string>{"<RC0,0><F3>TICKET"});
}

TEST_F(UsbPrinterLinkTest, TheTestTicketGoesOutLineByLineFromTheSendersBuffer) {
    IoBuffer ticket{};
    SendTestTicket(ticket, link);
    ASSERT_EQ(written.size(), TestTicket.size());
    for (std::size_t i = 0; i < TestTicket.size(); ++i) {
        EXPECT_EQ(written[i], TestTicket[i]) << i;
    }
}

TEST_F(UsbPrinterLinkTest, AFailedTextWriteIsSaidOnceOnStandardOutput) {
    writeResult = -1;
    IoBuffer line{};
    Put(line, "<p>");
    ::testing::internal::CaptureStdout();
    link.WriteText(line);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error on write to USB port......\n");
    EXPECT_EQ(written, std::vector<std::string>{"<p>"});
}

TEST_F(UsbPrinterLinkTest, ARawWriteSendsItsBytesZerosIncluded) {
    IoBuffer piece{};
    Put(piece, "AB");
    piece.bytes[3] = 'C';
    const PieceOutcome outcome = link.WriteBytes(piece, 4);
    EXPECT_EQ(outcome.taken, 4u);
    EXPECT_EQ(written, std::vector<std::string>{std::string("AB\0C", 4)});
}

} // namespace
} // namespace zarvo
