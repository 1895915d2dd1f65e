// Reading replies through the real libzarvo.so, usbfs and the kernel's printer function: run
// inside the test machine by printer_check.sh while the gadget face plays the only printer,
// ready, with its control FIFO in ZARVO_GADGET_CONTROL. "send HEX" there makes the printer
// send those bytes unasked, as one write to its node.
#include "gadget_control.h"
#include "usb_test_support.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply this long, bytes 0, 1, 2, ... wrapping at 256.
Bytes Counting(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

class GadgetRead : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<PrinterEntry, ZARVO_PRINTER_TABLE_ROWS> table{};
        ASSERT_EQ(usb_.ordinal_9(table.data()), 1);
        ASSERT_EQ(table[0].serialNumber, 123407);
        handle_ = usb_.Locate_Device(1, 0);
        ASSERT_NE(handle_, 0) << "errno " << errno;
        // A reply on its way ends a read as soon as it arrives; this only bounds a lost one.
        usb_.Timeout_Port("r", 5000);
    }
    void TearDown() override {
        if (handle_ != 0) {
            usb_.Close_Port(handle_);
        }
    }

    void PrinterSends(const Bytes& bytes) { ASSERT_TRUE(TellGadget("send " + Hex(bytes))); }

    // One read in mode 130 into a buffer of `size` bytes: the reply bytes it placed.
    Bytes ReadCounted(std::int32_t size) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1, 0xEE);
        const std::int32_t result = usb_.Read_Data(handle_, buffer.data(), size, 130);
        EXPECT_GE(result, 0) << "errno " << errno;
        if (result <= 0) {
            EXPECT_EQ(buffer[0], 0);
            return {};
        }
        const std::size_t count = buffer[0];
        EXPECT_EQ(result, static_cast<std::int32_t>(count) + 1) << "the count is byte 0";
        EXPECT_EQ(buffer[count + 1], 0xEE) << "nothing is written past the reply";
        return Bytes(buffer.begin() + 1, buffer.begin() + 1 + static_cast<std::ptrdiff_t>(count));
    }

    const ConsoleLibrary& usb_ = ConsoleLibrary::Get();
    std::int32_t handle_ = 0;
};

// Mode 130 puts the count in byte 0 and the reply after it; mode 1 reads nothing, touches no
// byte of the buffer, and leaves the reply to the next read.
TEST_F(GadgetRead, CountedModeReadsThePlainModeIsRefused) {
    PrinterSends({0x06, 'A', 'B', 'C'});
    std::array<std::uint8_t, 257> buffer;
    buffer.fill(0xEE);
    errno = 0;
    EXPECT_EQ(usb_.Read_Data(handle_, buffer.data(), 256, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(ReadCounted(256), (Bytes{0x06, 'A', 'B', 'C'}));
}

// A reply arrives in packets of the endpoint's size (512 bytes at high speed); a read takes
// at most 255 bytes and at most what its buffer holds, and the rest waits for the next reads,
// in order and whole.
TEST_F(GadgetRead, LongRepliesComeWholeOverSeveralReads) {
    const std::pair<std::size_t, std::int32_t> cases[] = {
        // reply bytes, each read's buffer
        {300, 256},
        {512, 256}, // exactly one packet
        {1000, 256},
        {10, 4},
    };
    for (const auto& [reply, size] : cases) {
        SCOPED_TRACE(std::to_string(reply) + " bytes read with buffers of " + std::to_string(size));
        PrinterSends(Counting(reply));
        const std::size_t most = std::min<std::size_t>(255, static_cast<std::size_t>(size) - 1);
        Bytes arrived;
        for (Bytes part; arrived.size() < reply && !(part = ReadCounted(size)).empty();) {
            EXPECT_LE(part.size(), most);
            arrived.insert(arrived.end(), part.begin(), part.end());
        }
        EXPECT_EQ(arrived, Counting(reply));
        // The next reply is the next read's, with nothing stray before it.
        PrinterSends({0x11});
        EXPECT_EQ(ReadCounted(256), Bytes{0x11});
    }
}

// With nothing to say the printer lets the read run to its time-out: 0, and byte 0 is 0.
TEST_F(GadgetRead, NothingSentEndsAtTheReadTimeOut) {
    usb_.Timeout_Port("r", 300);
    std::array<std::uint8_t, 257> buffer;
    buffer.fill(0xEE);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(usb_.Read_Data(handle_, buffer.data(), 256, 130), 0);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(buffer[0], 0);
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
}

} // namespace
} // namespace zarvo::test
