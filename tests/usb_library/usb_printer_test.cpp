// The USB libraries through real libusb against the virtual USB printer. Each suite runs
// under its own bus (see CMakeLists.txt): NoPrinter, OnePrinter, ReadTimeout, ThreePrinters,
// StartUp, Unplug and SysfsSerial.
#include "usb_test_support.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The request usbcon sends for the factory serial number: GET_DESCRIPTOR, string 3, 22 bytes.
constexpr std::array<std::uint8_t, 8> kSerialDescriptorRequest = {0x80, 0x06, 0x03, 0x03,
                                                                  0x00, 0x00, 0x16, 0x00};

Bytes AsBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Every byte the printer has waiting, so that a test starts with nothing to read.
void Drain(std::int32_t handle) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    // The loop ends with a read that finds nothing, and that read lasts the whole time-out, so it
    // is kept short here. Afterwards it goes back to 500 ms, the value the other tests count on.
    usb.Timeout_Port("r", 50);
    std::array<std::uint8_t, 257> buffer{};
    // The first byte of the buffer takes the count, so a read of 256 brings at most 255 reply
    // bytes. A failed read (-1) ends the loop like an empty one (0).
    while (usb.Read_Data(handle, buffer.data(), 256, 130) > 0) {
    }
    usb.Timeout_Port("r", 500);
}

// Each operation of both libraries on one handle; every one must answer -1. The console
// flavour, which issued the handle, leaves errorNumber in errno to tell a program why (a
// printer that is gone: ENODEV); to the other flavour the handle is unknown.
void ExpectEveryOperationFails(std::int32_t handle, int errorNumber) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const GuiLibrary& gui = GuiLibrary::Get();
    std::array<std::uint8_t, 257> buffer{};
    // The fill value shows which bytes a call has touched: a failed read must set the count in the
    // first byte to 0 and leave the second as it was.
    buffer.fill(0xEE);
    const Bytes text = AsBytes("<S1>");
    const auto expectFailed = [errorNumber](const char* call, const std::function<int()>& run) {
        // errno is cleared before the call so that a value left by an earlier one cannot pass, and
        // it is copied straight after, before the checks and their messages can change it.
        errno = 0;
        const int result = run();
        const int left = errno;
        EXPECT_EQ(result, -1) << call;
        EXPECT_EQ(left, errorNumber) << call << ": " << std::strerror(left);
    };
    expectFailed("Write_Data", [&] { return usb.Write_Data(handle, text.data(), 4, 1); });
    // On an open handle a write of 0 bytes succeeds. Here it has to fail, so the handle must be
    // checked before the length makes the call a matter of nothing to do.
    expectFailed("Write_Data of 0 bytes",
                 [&] { return usb.Write_Data(handle, text.data(), 0, 1); });
    expectFailed("Read_Data", [&] { return usb.Read_Data(handle, buffer.data(), 256, 130); });
    EXPECT_EQ(buffer[0], 0) << "a failed read reports no reply bytes";
    EXPECT_EQ(buffer[1], 0xEE);
    expectFailed("USB_Status", [&] { return usb.USB_Status(handle); });
    expectFailed("USB_Control", [&] {
        return usb.USB_Control(handle, buffer.data(), 22, kSerialDescriptorRequest.data());
    });
    EXPECT_EQ(gui.Write_USB(handle, text.data(), 4, 1), -1);
    EXPECT_EQ(gui.Read_USB(handle, buffer.data(), 32, 130), -1);
    EXPECT_EQ(gui.Status_USB(handle), -1);
}

// What the calls print on standard output and standard error.
std::string Printed(const std::function<void()>& calls) {
    // Text still in the stdio buffers is written out first; otherwise it would reach the capture
    // file and be taken for output of the calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    // The redirection is made on the descriptors and not on the C streams, so it also catches what
    // libusb or a library with buffers of its own writes.
    dup2(fileno(capture), STDOUT_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    calls();
    // This flush has to come before the descriptors are put back, or buffered text of the calls
    // would go to the real output and be missing from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    // The duplicated descriptors share one file offset, which stands at the end after the writes,
    // so reading has to go back to the start.
    std::rewind(capture);
    std::string printed;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, capture)) > 0;) {
        printed.append(chunk, n);
    }
    std::fclose(capture);
    return printed;
}

// ---- no printer attached -------------------------------------------------------------------

TEST(NoPrinter, ScansFindNothingAndNothingOpens) {
    EXPECT_TRUE(ScanWithConsole().empty());
    std::array<PrinterEntry, ZARVO_PRINTER_TABLE_ROWS> table{};
    EXPECT_EQ(GuiLibrary::Get().USB_Find(table.data()), 0);
    // A handle of 0 is how an open reports failure, which is why the next test passes 0 to the
    // other calls, as a program that ignored the failure would do.
    EXPECT_EQ(ConsoleLibrary::Get().Locate_Device(1, 0), 0);
    EXPECT_EQ(GuiLibrary::Get().USB_LocateAndOpenDevice(-1, 0), 0);
}

TEST(NoPrinter, HandleZeroFailsEverywhere) {
    ExpectEveryOperationFails(0, EBADF);
    EXPECT_EQ(ConsoleLibrary::Get().Close_Port(0), -1);
    EXPECT_EQ(GuiLibrary::Get().USB_Close(0), -1);
}

TEST(NoPrinter, ScanOfANullTableReportsNone) {
    EXPECT_EQ(ConsoleLibrary::Get().ordinal_9(nullptr), 0);
    EXPECT_EQ(GuiLibrary::Get().USB_Find(nullptr), 0);
}

// ---- one printer: serial "ZV-0042-7", product 0x0102 ---------------------------------------

class OnePrinter : public testing::Test {
protected:
    void SetUp() override {
        // The scan has to come first, because Locate_Device opens a row of the latest scan. The
        // assertions in SetUp keep the test body from running without a printer.
        const auto rows = ScanWithConsole();
        ASSERT_EQ(rows.size(), 1u);
        handle_ = ConsoleLibrary::Get().Locate_Device(1, 0);
        ASSERT_NE(handle_, 0);
        // The virtual printer lives as long as the suite, so a reply that an earlier test asked
        // for and did not read could still be waiting.
        Drain(handle_);
    }
    void TearDown() override {
        // A test that closes the handle itself sets handle_ to 0, so that it is not closed a
        // second time here.
        if (handle_ != 0) {
            ConsoleLibrary::Get().Close_Port(handle_);
        }
        // The time-outs take no handle: they belong to the library as a whole and outlive the
        // close. They are put back so that a test which shortened them does not affect the next
        // one.
        ConsoleLibrary::Get().Timeout_Port("r", 500);
        ConsoleLibrary::Get().Timeout_Port("w", 3000);
    }
    std::int32_t handle_ = 0;
};

TEST_F(OnePrinter, ListsItsSerialNumberAndProductId) {
    ConsoleLibrary::Get().Close_Port(handle_);
    handle_ = 0;
    const auto rows = ScanWithConsole();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].handle, 0);
    // The digits 0, 0, 4, 2 and 7 are joined across letters and hyphens to 00427, and the leading
    // zeros vanish in the number.
    EXPECT_EQ(rows[0].serialNumber, 427); // the digits of "ZV-0042-7"
    EXPECT_EQ(rows[0].productId, 0x0102);

    std::array<PrinterEntry, ZARVO_PRINTER_TABLE_ROWS> table{};
    // A mark in the second row, to show that a scan with one result writes one row and does not
    // clear the rest of the table.
    table[1] = PrinterEntry{7, 7, 7};
    ASSERT_EQ(GuiLibrary::Get().USB_Find(table.data()), 1);
    EXPECT_EQ(table[0].serialNumber, 427);
    EXPECT_EQ(table[0].productId, 0x0102);
    EXPECT_EQ(table[1].serialNumber, 7) << "rows past the count are the caller's";
}

// The driver that holds the printer interface, as sysfs shows it; "" when none does.
std::string SysfsDriver() {
    char target[256] = {};
    const ssize_t length =
        readlink("/sys/bus/usb/devices/1-1:1.0/driver", target, sizeof target - 1);
    // readlink adds no ending zero byte and returns -1 when there is no link, so the length
    // decides what is taken. The part after the last slash is the driver's name; for an empty path
    // rfind's "not found" plus 1 wraps to 0, and the result is "".
    const std::string path(target, length > 0 ? length : 0);
    return path.substr(path.rfind('/') + 1);
}

TEST_F(OnePrinter, OpenDetachesThePrinterDriverAndCloseGivesItBack) {
    // The driver is checked twice, as the virtual bus reports it and as the link in sysfs shows
    // it: usbfs while a library holds the interface, usblp once it has been given back.
    EXPECT_EQ(VirtualBus::Driver(0), "usbfs");
    EXPECT_EQ(SysfsDriver(), "usbfs");
    EXPECT_EQ(ConsoleLibrary::Get().Close_Port(handle_), 0);
    EXPECT_EQ(VirtualBus::Driver(0), "usblp");
    EXPECT_EQ(SysfsDriver(), "usblp");
    EXPECT_EQ(ConsoleLibrary::Get().Close_Port(handle_), -1) << "a handle closes once";
    ExpectEveryOperationFails(handle_, EBADF);
    // The old number is kept to show at the end that the next open does not issue it again. A
    // program still holding the closed handle would otherwise reach the newly opened printer.
    const std::int32_t closed = handle_;
    handle_ = 0;

    // Both flavours open the printer again, each with a handle of its own.
    const std::int32_t again = GuiLibrary::Get().USB_LocateAndOpenDevice(-1, 0);
    ASSERT_NE(again, 0);
    EXPECT_EQ(VirtualBus::Driver(0), "usbfs");
    // The table is a temporary that lives until the end of the full expression, which is long
    // enough because just the count is checked.
    ASSERT_EQ(GuiLibrary::Get().USB_Find(std::array<PrinterEntry, 127>{}.data()), 1)
        << "a scan while open keeps the handle";
    EXPECT_EQ(GuiLibrary::Get().Status_USB(again), 24);
    EXPECT_EQ(GuiLibrary::Get().USB_Close(again), 0);
    EXPECT_EQ(VirtualBus::Driver(0), "usblp");
    EXPECT_NE(again, closed);
}

TEST_F(OnePrinter, AnOpenPrinterDoesNotOpenTwice) {
    EXPECT_EQ(ConsoleLibrary::Get().Locate_Device(1, 0), 0);
    // Each flavour opens rows of its own scans, so this one has to scan before it tries. The
    // printer is still listed while the other flavour holds it; the open that follows is what
    // fails.
    EXPECT_EQ(GuiLibrary::Get().USB_Find(std::array<PrinterEntry, 127>{}.data()), 1);
    EXPECT_EQ(GuiLibrary::Get().USB_LocateAndOpenDevice(-1, 0), 0);
    EXPECT_EQ(ConsoleLibrary::Get().USB_Status(handle_), 24) << "the first handle works on";
    EXPECT_EQ(VirtualBus::Driver(0), "usbfs");
}

TEST_F(OnePrinter, RowsOutsideTheScanDoNotOpen) {
    // The scan found one printer, so row 0 is the valid one. Row 1 is the first past the scan, 126
    // the last row a table has and 127 the first past the table. These numbers have to be checked
    // before they are used as an index.
    for (std::int32_t row : {1, -1, 126, 127, 100000}) {
        EXPECT_EQ(ConsoleLibrary::Get().Locate_Device(0, row), 0) << row;
    }
    // The row is a 16-bit number in this flavour, so 100000 cannot be passed and is left out.
    for (std::int16_t row : {1, -1, 127}) {
        EXPECT_EQ(GuiLibrary::Get().USB_LocateAndOpenDevice(0, row), 0) << row;
    }
}

TEST_F(OnePrinter, UnknownHandlesFail) {
    // handle_ + 1 is a number close to a valid one: a handle has to match exactly, and being near
    // one that is open does not help.
    for (std::int32_t handle : {0, -1, handle_ + 1, 0x7fffffff}) {
        SCOPED_TRACE(handle);
        ExpectEveryOperationFails(handle, EBADF);
    }
}

TEST_F(OnePrinter, WritesArriveWhole) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    for (std::size_t length : {std::size_t{0}, std::size_t{6}, std::size_t{65536}}) {
        SCOPED_TRACE(length);
        Bytes bytes(length);
        for (std::size_t i = 0; i < length; ++i) {
            // The pattern moves on by one letter each 26 bytes: byte 0 is 'a', byte 1 is 'h' and
            // byte 26 is 'b', as (182 + 1) % 26 is 1. A block that is lost, repeated or out of
            // place in the 65536 bytes therefore shows. Without a '<' the printer finds no request
            // to answer.
            bytes[i] = static_cast<std::uint8_t>('a' + (i * 7 + i / 26) % 26); // no tags
        }
        // The virtual printer keeps what it received from earlier tests and rounds, so the
        // comparison starts at the length it had before this write.
        const std::size_t before = VirtualBus::Received(0).size();
        EXPECT_EQ(usb.Write_Data(handle_, bytes.data(), static_cast<std::int32_t>(length), 1),
                  static_cast<std::int32_t>(length));
        const Bytes received = VirtualBus::Received(0);
        ASSERT_EQ(received.size(), before + length);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), received.begin() + before));
    }
    // A zero-length write needs no buffer at all.
    EXPECT_EQ(usb.Write_Data(handle_, nullptr, 0, 1), 0);
    // A null buffer is accepted when there is nothing to send, as above, and refused as soon as
    // the length is not zero.
    EXPECT_EQ(usb.Write_Data(handle_, nullptr, 5, 1), -1);
}

TEST_F(OnePrinter, WriteToAPrinterThatTakesNothingFailsAtTheWriteTimeout) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const Bytes text = AsBytes("hello!");
    const std::size_t before = VirtualBus::Received(0).size();
    ASSERT_EQ(usb.Timeout_Port("w", 300), 0);
    VirtualBus::Command("hold 0 on");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(usb.Write_Data(handle_, text.data(), 6, 1), -1);
    // The limit of 2300 ms lies below the usual write time-out of 3000 ms, so a library that
    // ignored the new setting would fail here even though its write did end with an error.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300 + 2000));
    // A write that timed out must leave nothing behind that reaches the printer later, or the next
    // write would arrive with part of the old text before it.
    EXPECT_EQ(VirtualBus::Received(0).size(), before);
    VirtualBus::Command("hold 0 off");
    EXPECT_EQ(usb.Write_Data(handle_, text.data(), 6, 1), 6) << "the next write goes through";
    EXPECT_EQ(VirtualBus::Received(0).size(), before + 6);
}

TEST_F(OnePrinter, RepliesDependOnWhatWasWritten) {
    // The reply contains a zero byte in the middle, so its length has to come from the count and
    // cannot be found by looking for an end mark.
    VirtualBus::Reply(0, "<V9>", {0x01, 0x02, 0x03, 0x00, 0xff});
    struct Case {
        std::string sent;
        Bytes reply;
    };
    const Case cases[] = {
        {"<S1>", {17}},
        {"<p>", {6}},
        {"<V9>", {0x01, 0x02, 0x03, 0x00, 0xff}},
        {"<S1><p>", {17, 6}},
        {"plain text, no tag", {}},
    };
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    // The last case has no reply and its read lasts the whole time-out; a shorter one saves time.
    // TearDown puts 500 ms back.
    usb.Timeout_Port("r", 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        const Bytes sent = AsBytes(c.sent);
        ASSERT_EQ(usb.Write_Data(handle_, sent.data(), static_cast<std::int32_t>(sent.size()), 1),
                  static_cast<std::int32_t>(sent.size()));
        std::array<std::uint8_t, 257> buffer;
        buffer.fill(0xEE);
        const std::int32_t result = usb.Read_Data(handle_, buffer.data(), 256, 130);
        // This flavour returns the reply bytes plus the count byte: the five bytes for <V9> give
        // 6, with 5 in buffer[0]. With no reply the result is 0 and not 1, so an empty read
        // differs from one that brought data.
        EXPECT_EQ(result, c.reply.empty() ? 0 : static_cast<std::int32_t>(c.reply.size()) + 1);
        EXPECT_EQ(buffer[0], c.reply.size());
        EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.begin() + 1 + c.reply.size()), c.reply);
        EXPECT_EQ(buffer[1 + c.reply.size()], 0xEE) << "nothing past the reply";
    }
}

TEST_F(OnePrinter, ReadsKeepToTheBufferTheyAreGiven) {
    const Bytes reply = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    VirtualBus::Reply(0, "<V1>", reply);
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const Bytes sent = AsBytes("<V1>");
    ASSERT_EQ(usb.Write_Data(handle_, sent.data(), 4, 1), 4);

    std::array<std::uint8_t, 8> small;
    small.fill(0xEE);
    // The length given covers the count byte as well, so 4 leaves room for three of the ten reply
    // bytes. The other seven must not be lost: the next read returns them as 7 + 1 = 8.
    EXPECT_EQ(usb.Read_Data(handle_, small.data(), 4, 130), 4); // three reply bytes and the count
    EXPECT_EQ(small, (std::array<std::uint8_t, 8>{3, '0', '1', '2', 0xEE, 0xEE, 0xEE, 0xEE}));
    std::array<std::uint8_t, 257> rest{};
    EXPECT_EQ(usb.Read_Data(handle_, rest.data(), 256, 130), 8);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 8), (Bytes{7, '3', '4', '5', '6', '7', '8', '9'}));

    // A buffer of one byte cannot hold a reply.
    EXPECT_EQ(usb.Read_Data(handle_, small.data(), 1, 130), -1);
    EXPECT_EQ(usb.Read_Data(handle_, nullptr, 256, 130), -1);
}

TEST_F(OnePrinter, OnlyTheDocumentedModesTransfer) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const Bytes sent = AsBytes("<S1>");
    std::array<std::uint8_t, 257> buffer{};
    const std::size_t before = VirtualBus::Received(0).size();
    // errno is read before anything else can change it and then cleared, so that each of the five
    // calls has to set EINVAL by itself.
    const auto refused = [](std::int32_t result) {
        const int reason = errno;
        errno = 0;
        return result == -1 && reason == EINVAL;
    };
    errno = 0;
    // Writes take mode 1 and reads take mode 130. Giving a call the other direction's mode is
    // refused like an unknown one, before any transfer starts.
    EXPECT_TRUE(refused(usb.Write_Data(handle_, sent.data(), 4, 0)));
    EXPECT_TRUE(refused(usb.Write_Data(handle_, sent.data(), 4, 130)));
    EXPECT_TRUE(refused(usb.Read_Data(handle_, buffer.data(), 256, 1)));
    EXPECT_TRUE(refused(GuiLibrary::Get().Write_USB(handle_, sent.data(), 4, 2)));
    EXPECT_TRUE(refused(GuiLibrary::Get().Read_USB(handle_, buffer.data(), 32, 1)));
    EXPECT_EQ(VirtualBus::Received(0).size(), before) << "a refused write sends nothing";
}

TEST_F(OnePrinter, StatusIsThePortStatusByte) {
    // "ready" comes a second time at the end, so a status that was remembered, or that stayed on
    // an error once seen, would be noticed.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"ready", 24}, {"out", 32}, {"jam", 16}, {"ready", 24}};
    for (const auto& [paper, status] : cases) {
        SCOPED_TRACE(paper);
        VirtualBus::Paper(0, paper);
        // The result is the status byte itself and not a number of bytes, so -1 remains the one
        // way to report a failure.
        EXPECT_EQ(ConsoleLibrary::Get().USB_Status(handle_), status);
    }
}

TEST_F(OnePrinter, SerialNumberStringThroughControl) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    std::array<std::uint8_t, 257> buffer;
    buffer.fill(0xEE);
    const std::int32_t result =
        usb.USB_Control(handle_, buffer.data(), 22, kSerialDescriptorRequest.data());
    const std::string serial = "ZV-0042-7";
    // A string descriptor has two bytes of header and then two bytes per character: 2 + 2 * 9 = 20
    // for "ZV-0042-7". The printer sends these 20 although the request allows 22.
    ASSERT_EQ(result, static_cast<std::int32_t>(2 + 2 * serial.size()));
    // This first byte is the descriptor's own length field. Unlike Read_Data, a control request
    // puts no count in front of the data.
    EXPECT_EQ(buffer[0], result);
    EXPECT_EQ(buffer[1], 3); // a string descriptor
    std::string text;
    // The characters are UTF-16 with the low byte first, so for these plain letters and digits the
    // second byte of each pair is 0.
    for (std::int32_t i = 2; i < result; i += 2) {
        EXPECT_EQ(buffer[i + 1], 0);
        text += static_cast<char>(buffer[i]);
    }
    EXPECT_EQ(text, serial);
    EXPECT_EQ(buffer[result], 0xEE);

    // Language list, then a request larger than the buffer and one the printer stalls.
    const std::array<std::uint8_t, 8> languages = {0x80, 0x06, 0x00, 0x03, 0, 0, 0xff, 0};
    // The request asks for up to 255 bytes, which fits the buffer of 256, and the printer answers
    // with 4: length, type and the one language 0x0409, low byte first.
    EXPECT_EQ(usb.USB_Control(handle_, buffer.data(), 256, languages.data()), 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{4, 3, 0x09, 0x04}));
    // The request itself names 22 bytes and the caller offers 21. It has to be refused, since the
    // data could otherwise run past the end of the buffer.
    EXPECT_EQ(usb.USB_Control(handle_, buffer.data(), 21, kSerialDescriptorRequest.data()), -1);
    const std::array<std::uint8_t, 8> unknown = {0xC0, 0x77, 0, 0, 0, 0, 4, 0};
    EXPECT_EQ(usb.USB_Control(handle_, buffer.data(), 22, unknown.data()), -1);
    EXPECT_EQ(usb.USB_Control(handle_, buffer.data(), 22, nullptr), -1);
    // The printer answers on after a stall.
    EXPECT_EQ(usb.USB_Control(handle_, buffer.data(), 22, kSerialDescriptorRequest.data()), result);
}

TEST_F(OnePrinter, GuiReadsAtMostTheCountAsked) {
    Bytes reply(40);
    for (std::size_t i = 0; i < reply.size(); ++i) {
        // The forty values 100 to 139 are all different, so the reads below show exactly which
        // part of the reply they brought.
        reply[i] = static_cast<std::uint8_t>(100 + i);
    }
    VirtualBus::Reply(0, "<V2>", reply);
    // The console flavour has to let go of the printer first, because one that is held open does
    // not open a second time.
    ConsoleLibrary::Get().Close_Port(handle_);
    handle_ = 0;

    const GuiLibrary& gui = GuiLibrary::Get();
    ASSERT_EQ(gui.USB_Find(std::array<PrinterEntry, 127>{}.data()), 1);
    const std::int32_t handle = gui.USB_LocateAndOpenDevice(-1, 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(gui.USB_Timeout("w", 3000), 0);
    EXPECT_EQ(gui.USB_Timeout("r", 500), 0);
    const Bytes sent = AsBytes("<V2>");
    EXPECT_EQ(gui.Write_USB(handle, sent.data(), 4, 1), 4);
    EXPECT_EQ(gui.Write_USB(handle, sent.data(), 0, 1), 0);

    std::array<std::uint8_t, 1024> buffer;
    buffer.fill(0xEE);
    buffer[0] = 0;
    // In this flavour the count asked for and the count returned are reply bytes alone. A request
    // for 32 therefore fills 33 bytes of the buffer, where the console flavour would stay within
    // 32.
    EXPECT_EQ(gui.Read_USB(handle, buffer.data(), 32, 130), 32);
    EXPECT_EQ(buffer[0], 32);
    EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.begin() + 33),
              Bytes(reply.begin(), reply.begin() + 32));
    EXPECT_EQ(buffer[33], 0xEE) << "count + 1 bytes at most";

    buffer.fill(0xEE);
    // A count of 1 is valid here, as it does not include the count byte; the console flavour
    // refuses a length of 1 because no room is left for a reply.
    EXPECT_EQ(gui.Read_USB(handle, buffer.data(), 1, 130), 1);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], reply[32]);
    EXPECT_EQ(buffer[2], 0xEE);

    // 32 and 1 of the 40 bytes have been read, so 7 are left. They come at once as a short read.
    EXPECT_EQ(gui.Read_USB(handle, buffer.data(), 32, 130), 7);
    EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.begin() + 8),
              Bytes(reply.begin() + 33, reply.end()));
    EXPECT_EQ(gui.Read_USB(handle, buffer.data(), 0, 130), -1);
    EXPECT_EQ(gui.Status_USB(handle), 24);
    EXPECT_EQ(gui.USB_Close(handle), 0);
}

// Every call a program makes on a printer, from a scan to its close.
void UseEveryCall(std::int32_t& handle) {
    // The results are not checked, because the callers look at what gets printed. The handle is
    // taken by reference and set to 0 after the close, so the fixture does not close it again.
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const GuiLibrary& gui = GuiLibrary::Get();
    std::array<std::uint8_t, 257> buffer{};
    const Bytes sent = AsBytes("<S1>");
    usb.Write_Data(handle, sent.data(), 4, 1);
    usb.Read_Data(handle, buffer.data(), 256, 130);
    usb.USB_Status(handle);
    usb.USB_Control(handle, buffer.data(), 22, kSerialDescriptorRequest.data());
    usb.Close_Port(handle);
    handle = 0;
    // Failing calls are part of the round too, as an error is where a library would be most
    // tempted to print something.
    ExpectEveryOperationFails(0, EBADF);
    std::array<PrinterEntry, 127> table{};
    usb.ordinal_9(table.data());
    gui.USB_Find(table.data());
    const std::int32_t other = gui.USB_LocateAndOpenDevice(-1, 0);
    gui.Write_USB(other, sent.data(), 4, 1);
    gui.Read_USB(other, buffer.data(), 32, 130);
    gui.USB_Close(other);
    // A direction that does not exist, so the refusal of a setting is covered as well.
    usb.Timeout_Port("q", 1);
}

// The programs own the console: no call writes to standard output or standard error.
TEST_F(OnePrinter, PrintsNothing) {
    unsetenv("ZARVO_DEBUG");
    EXPECT_EQ(Printed([this] { UseEveryCall(handle_); }), "");
}

// ZARVO_DEBUG=1, read by the scan, traces each call with its result, and libusb's own log
// runs at its debug level; a scan without the variable ends the trace.
TEST_F(OnePrinter, TracesEveryCallWhenAsked) {
    // The printer is closed first so that the scan and the open both happen inside the traced
    // part, and the open gets a new handle.
    ConsoleLibrary::Get().Close_Port(handle_);
    setenv("ZARVO_DEBUG", "1", 1);
    const std::string traced = Printed([this] {
        ScanWithConsole();
        handle_ = ConsoleLibrary::Get().Locate_Device(1, 0);
        UseEveryCall(handle_);
    });
    unsetenv("ZARVO_DEBUG");
    // Handle numbers differ from run to run, so the lines are given as pieces around them. The 20
    // at the end of the control request is the length of the serial number's descriptor, 2 + 2 *
    // 9.
    for (const char* line :
         {"zarvo usb: serial number of 1-1 from sysfs: \"ZV-0042-7\"\n",
          "zarvo usb: scan: 1 printers\n", "zarvo usb: open row 0 (1-1): handle ",
          "zarvo usb: write handle 0: not open\n", ", 4 bytes, time-out 3000 ms: done, 4 sent\n",
          ", time-out 500 ms: ", ": 1 byte, status 24\n",
          "request 80 06 value 0303 index 0000 length 22: 20\n", "zarvo usb: close handle ",
          "libusb: debug"}) {
        // Each piece is looked for anywhere in the output; their order is not checked.
        EXPECT_NE(traced.find(line), std::string::npos) << line << " not in:\n" << traced;
    }
    // The variable is gone by now, so this scan has to switch off the library's trace and libusb's
    // log as well.
    EXPECT_EQ(Printed([] { ScanWithConsole(); }), "");
}

TEST(TimeoutSettings, RefuseWhatTheyCannotMean) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const GuiLibrary& gui = GuiLibrary::Get();
    // The accepted values are the ones the other tests use, so this test leaves the shared
    // time-outs as they expect them.
    EXPECT_EQ(usb.Timeout_Port("r", 500), 0);
    EXPECT_EQ(usb.Timeout_Port("w", 3000), 0);
    EXPECT_EQ(usb.Timeout_Port("x", 500), -1);
    EXPECT_EQ(usb.Timeout_Port(nullptr, 500), -1);
    EXPECT_EQ(usb.Timeout_Port("r", -5), -1);
    EXPECT_EQ(gui.USB_Timeout("w", 3000), 0);
    // The direction has to be exactly "r" or "w": "rw" begins with a valid letter and is refused
    // all the same.
    EXPECT_EQ(gui.USB_Timeout("rw", 300), -1);
    EXPECT_EQ(gui.USB_Timeout("r", -32768), -1);
}

// ---- read time-outs: a printer with nothing to say ----------------------------------------

struct TimeoutCase {
    const char* flavour;
    int ms;
};

class ReadTimeout : public testing::TestWithParam<TimeoutCase> {};

TEST_P(ReadTimeout, EmptyReadEndsAtTheTimeoutSetAndIsNoError) {
    using Clock = std::chrono::steady_clock;
    // The two flavours differ in their function names and in how they count a reply, so the same
    // steps are run through either one, chosen by the case's name.
    const bool console = std::string(GetParam().flavour) == "console";
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const GuiLibrary& gui = GuiLibrary::Get();
    ASSERT_EQ(ScanWithConsole().size(), 1u);
    std::array<PrinterEntry, 127> table{};
    // Each library keeps its own table of rows, so both scan before one of them opens the printer.
    ASSERT_EQ(gui.USB_Find(table.data()), 1);
    const std::int32_t handle =
        console ? usb.Locate_Device(1, 0) : gui.USB_LocateAndOpenDevice(-1, 0);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(console ? usb.Timeout_Port("r", GetParam().ms) : gui.USB_Timeout("r", GetParam().ms),
              0);

    std::array<std::uint8_t, 257> buffer;
    buffer.fill(0xEE);
    const auto start = Clock::now();
    const std::int32_t result = console ? usb.Read_Data(handle, buffer.data(), 256, 130)
                                        : gui.Read_USB(handle, buffer.data(), 32, 130);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(buffer[0], 0);
    // The lower bound leaves 20 ms for a timer that fires slightly early. Together with the upper
    // bound it shows that the value set is the one used: 400 ms could not pass for 1330.
    EXPECT_GE(elapsed, GetParam().ms - 20);
    EXPECT_LT(elapsed, GetParam().ms + 2000) << "the read must end at its time-out";

    // The printer still answers at once after an empty read.
    const Bytes sent = AsBytes("<S1>");
    const auto answerStart = Clock::now();
    if (console) {
        ASSERT_EQ(usb.Write_Data(handle, sent.data(), 4, 1), 4);
        // The same one-byte reply gives 2 here, since the count byte is included, and 1 in the
        // other branch, where it is not.
        EXPECT_EQ(usb.Read_Data(handle, buffer.data(), 256, 130), 2);
        EXPECT_EQ(usb.Close_Port(handle), 0);
        // The setting outlives the handle, so it goes back to 500 ms for whatever runs next in
        // this process.
        usb.Timeout_Port("r", 500);
    } else {
        ASSERT_EQ(gui.Write_USB(handle, sent.data(), 4, 1), 4);
        EXPECT_EQ(gui.Read_USB(handle, buffer.data(), 32, 130), 1);
        EXPECT_EQ(gui.USB_Close(handle), 0);
        gui.USB_Timeout("r", 500);
    }
    EXPECT_EQ(buffer[1], 17);
    // The time is measured over the write, the read and the close together, so the read alone
    // ended well before its time-out.
    EXPECT_LT(Clock::now() - answerStart, std::chrono::milliseconds(GetParam().ms))
        << "a waiting reply does not wait for the time-out";
}

INSTANTIATE_TEST_SUITE_P(Flavours, ReadTimeout,
                         testing::Values(TimeoutCase{"console", 1330}, TimeoutCase{"gui", 400}),
                         [](const testing::TestParamInfo<TimeoutCase>& info) {
                             // The flavour's name becomes the end of the test's name, so a failure
                             // tells which library it was.
                             return std::string(info.param.flavour);
                         });

// ---- three Zarvo printers and one of another vendor ---------------------------------------

TEST(ThreePrinters, ListsOnlyTheZarvoPrintersInBusOrder) {
    const auto rows = ScanWithConsole();
    ASSERT_EQ(rows.size(), 3u);
    const std::int32_t products[] = {0x0001, 0x0101, 0x0101};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].handle, 0);
        // The serial numbers rise along the bus, from 123401 to 123403, so a row in the wrong
        // place fails here.
        EXPECT_EQ(rows[i].serialNumber, 123401 + i); // "ZV00123401", ...
        EXPECT_EQ(rows[i].productId, products[i]);
    }
}

TEST(ThreePrinters, VendorOverrideChoosesWhatIsListed) {
    struct Case {
        const char* vendor;
        std::size_t rows;
    };
    // "any" works in either case and adds the other vendor's printer to the three. A vendor id is
    // read as hexadecimal with or without 0x. A valid id that nobody has lists nothing, while a
    // word that is no id leaves the usual choice of three in force.
    const Case cases[] = {{"any", 4},    {"ANY", 4},  {"0a5e", 1},
                          {"0xF5A0", 3}, {"1234", 0}, {"nonsense", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        setenv("ZARVO_USB_VENDOR", c.vendor, 1);
        // The variable is read at each scan, so a change takes effect without loading the library
        // again.
        const auto rows = ScanWithConsole();
        EXPECT_EQ(rows.size(), c.rows);
        if (std::string(c.vendor) == "0a5e" && rows.size() == 1) {
            EXPECT_EQ(rows[0].serialNumber, 99); // "OTHER00099"
        }
    }
    unsetenv("ZARVO_USB_VENDOR");
    EXPECT_EQ(ScanWithConsole().size(), 3u);
}

TEST(ThreePrinters, EachRowOpensItsOwnPrinter) {
    ASSERT_EQ(ScanWithConsole().size(), 3u);
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const std::int32_t handle = usb.Locate_Device(0, row);
        ASSERT_NE(handle, 0);
        const std::string text = "row " + std::to_string(row);
        EXPECT_EQ(usb.Write_Data(handle, reinterpret_cast<const std::uint8_t*>(text.data()),
                                 static_cast<std::int32_t>(text.size()), 1),
                  static_cast<std::int32_t>(text.size()));
        for (int printer = 0; printer < 3; ++printer) {
            // Opening one row must take the driver away from that printer alone; the other two
            // stay with usblp. The close below gives it back before the next round.
            EXPECT_EQ(VirtualBus::Driver(printer), printer == row ? "usbfs" : "usblp");
        }
        EXPECT_EQ(usb.Close_Port(handle), 0);
        // Everything the printer ever received is compared, so text that went to the wrong printer
        // would show up there as well as be missing here.
        EXPECT_EQ(VirtualBus::Received(row), AsBytes(text));
    }
}

// ---- more printers than a table holds -------------------------------------------------------

TEST(ManyPrinters, AScanStopsAtTheLastRowOfTheTable) {
    // Exactly 127 rows on the heap, so that a row written past the end is caught.
    auto table = std::make_unique<PrinterEntry[]>(ZARVO_PRINTER_TABLE_ROWS);
    ASSERT_EQ(ConsoleLibrary::Get().ordinal_9(table.get()), ZARVO_PRINTER_TABLE_ROWS);
    for (int row = 0; row < ZARVO_PRINTER_TABLE_ROWS; ++row) {
        // Row 126, the last, has to hold 123401 + 126 = 123527. The count was asserted first, so
        // the loop reads rows the scan has filled.
        ASSERT_EQ(table[row].serialNumber, 123401 + row) << row; // bus order, across two buses
    }
    auto guiTable = std::make_unique<PrinterEntry[]>(ZARVO_PRINTER_TABLE_ROWS);
    EXPECT_EQ(GuiLibrary::Get().USB_Find(guiTable.get()), ZARVO_PRINTER_TABLE_ROWS);

    // The last row opens the printer on the second bus.
    const std::int32_t handle =
        ConsoleLibrary::Get().Locate_Device(0, ZARVO_PRINTER_TABLE_ROWS - 1);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(VirtualBus::Driver(ZARVO_PRINTER_TABLE_ROWS - 1), "usbfs");
    EXPECT_EQ(ConsoleLibrary::Get().Close_Port(handle), 0);
    // Row 127 is one past the last. More printers are attached than are listed, so the row must be
    // refused and not counted on along the bus.
    EXPECT_EQ(ConsoleLibrary::Get().Locate_Device(0, ZARVO_PRINTER_TABLE_ROWS), 0);
}

// ---- start-up: Get_Handle, then the first scan ----------------------------------------------

// With the first of two printers pulled out: a scan lists the second (ZV00123402) alone, and
// row 0 opens it.
void ExpectAScanListsTheSecondPrinterAlone() {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    const auto rows = ScanWithConsole();
    // Rows are numbered by what the scan finds and not by place on the bus, so the second printer
    // moves up to row 0 once the first is gone.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].serialNumber, 123402);
    const std::int32_t handle = usb.Locate_Device(1, 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(usb.USB_Status(handle), 24);
    EXPECT_EQ(usb.Close_Port(handle), 0);
}

// The first scan lists what is attached at the scan, not at Get_Handle: a printer pulled out in
// between is not listed, and the one left opens. (ConsoleLibrary::Get has called Get_Handle.)
TEST(StartUp, APrinterPulledOutAfterGetHandleIsNotInTheFirstScan) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    // This member is a pointer to the library's scan function. Checking it first turns a missing
    // function into a failed test and not a crash in the scan below.
    ASSERT_TRUE(usb.ordinal_9);
    VirtualBus::Unplug(0);
    ExpectAScanListsTheSecondPrinterAlone();
}

// ---- a printer pulled out while open ------------------------------------------------------

TEST(Unplug, PulledPrinterFailsCleanlyAndARescanFindsWhatIsLeft) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    auto rows = ScanWithConsole();
    ASSERT_EQ(rows.size(), 2u);
    const std::int32_t handle = usb.Locate_Device(1, 0);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(usb.USB_Status(handle), 24);

    VirtualBus::Unplug(0);
    // The handle is still known to the library here, so the reason is the missing printer: ENODEV.
    // After the close the same number is unknown and the reason becomes EBADF.
    ExpectEveryOperationFails(handle, ENODEV);
    usb.Close_Port(handle); // its result does not matter; it must not crash or hang
    ExpectEveryOperationFails(handle, EBADF);

    ExpectAScanListsTheSecondPrinterAlone();
    // The helper has opened and closed the second printer, so its own driver must hold it again.
    EXPECT_EQ(VirtualBus::Driver(1), "usblp");
}

// Run after the test above: printer 0 is gone, printer 1 is left.
TEST(Unplug, AScanWhileAPulledPrinterIsStillOpenListsWhatIsLeft) {
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    auto rows = ScanWithConsole();
    ASSERT_EQ(rows.size(), 1u);
    const std::int32_t handle = usb.Locate_Device(1, 0);
    ASSERT_NE(handle, 0);
    VirtualBus::Unplug(1);
    EXPECT_EQ(usb.USB_Status(handle), -1);
    // The open handle of a pulled printer must neither keep its row in the scan nor stop the scan
    // from ending.
    EXPECT_TRUE(ScanWithConsole().empty());
    EXPECT_EQ(usb.Locate_Device(1, 0), 0);
    usb.Close_Port(handle);
    EXPECT_TRUE(ScanWithConsole().empty());
}

// ---- serial numbers from sysfs: two printers, ZV00123401 and ZV00123402 ---------------------

// The testbed's copy of a printer's sysfs serial attribute, outside the preload's redirection.
std::string SysfsSerialFile(const char* device) {
    const char* root = std::getenv("UMOCKDEV_DIR");
    // For "1-1" this gives the testbed's folder followed by /sys/bus/usb/devices/1-1/serial.
    return std::string(root != nullptr ? root : "") + "/sys/bus/usb/devices/" + device + "/serial";
}

// A scan reads what it lists from sysfs, so a user who may not open the printers' device
// nodes (here: nobody, with the nodes root's and 0600) still gets their serial numbers.
TEST(SysfsSerial, AScanNeedsNoAccessToThePrinters) {
    const char* root = std::getenv("UMOCKDEV_DIR");
    ASSERT_NE(root, nullptr);
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make the nodes unreachable and become another user";
    }
    for (const char* node : {"/dev/bus/usb/001/002", "/dev/bus/usb/001/003"}) {
        ASSERT_EQ(chmod((std::string(root) + node).c_str(), 0600), 0) << node;
    }
    // The other user has to be able to pass through this folder to reach the sysfs files; without
    // that the scan would fail for a reason the test is not about.
    ASSERT_EQ(chmod(root, 0755), 0); // the testbed itself stays readable, as /sys is
    const ConsoleLibrary& usb = ConsoleLibrary::Get();
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    if (child == 0) {
        // These stay at -1 if the change of user fails or the scan does not find two printers. The
        // parent's own start at 0, so a failure message tells a wrong scan from an answer that did
        // not arrive.
        std::int32_t serials[2] = {-1, -1};
        // The group is changed first: once the process has given up being root it may no longer
        // change its group.
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            std::array<PrinterEntry, ZARVO_PRINTER_TABLE_ROWS> table{};
            if (usb.ordinal_9(table.data()) == 2) {
                serials[0] = table[0].serialNumber;
                serials[1] = table[1].serialNumber;
            }
        }
        _exit(write(answer[1], serials, sizeof serials) == sizeof serials ? 0 : 1);
    }
    // With the parent's copy of the writing end closed, a child that dies without an answer closes
    // the last one. poll then returns at once and the read gets 0 bytes, so the test does not sit
    // out the whole wait.
    close(answer[1]);
    std::int32_t serials[2] = {0, 0};
    // Trying to open a node it may not use can leave the scan waiting; it gets ample time.
    pollfd ready{answer[0], POLLIN, 0};
    if (poll(&ready, 1, 20000) == 1) {
        EXPECT_EQ(read(answer[0], serials, sizeof serials), static_cast<ssize_t>(sizeof serials));
    } else {
        ADD_FAILURE() << "the scan as another user did not end";
        // Without this the waitpid below would wait for a child that may be stuck for good.
        kill(child, SIGKILL);
    }
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(serials[0], 123401);
    EXPECT_EQ(serials[1], 123402);
}

// A scan takes the serial number the kernel keeps in sysfs, and asks the printer itself only
// when sysfs has none.
TEST(SysfsSerial, ComesFromSysfsAndFromTheDeviceOnlyWhereSysfsHasNone) {
    // The number in sysfs is made to differ from the printer's own 123401, so the 777 in the
    // result can have come from nowhere else.
    std::ofstream(SysfsSerialFile("1-1")) << "SYSFS-777\n";
    // With the attribute removed for the second printer, its row has to show the number the device
    // itself reports, 123402.
    ASSERT_EQ(std::remove(SysfsSerialFile("1-2").c_str()), 0);
    const auto rows = ScanWithConsole();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].serialNumber, 777);
    EXPECT_EQ(rows[1].serialNumber, 123402);
}

} // namespace
} // namespace zarvo::test
