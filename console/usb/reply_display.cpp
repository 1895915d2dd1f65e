#include "reply_display.h"

#include "printer_io.h"
#include "zarvo/common/log_file.h"
#include "zarvo/common/reply_lines.h"

#include <cerrno>
#include <cstdio>

namespace zarvo {

namespace {

void PrintNothingRead() {
    std::printf("\nNothing was read from port %s\n", kUsbPortName);
}

} // namespace

void ReadReply(UsbconState& u) {
    std::int32_t count = 0;
    errno = 0;
    const std::int32_t result = u.library.Read_Data(u.currentHandle, u.ioBuffer.bytes,
                                                    kReplyMaxBytes, ZARVO_MODE_COUNTED_READ);
    if (result < 0) {
        const int errorNumber = errno;
        std::printf("Read Error from USB port...... \n");
        NoteFailedTransfer(u, "read", errorNumber);
    } else {
        // More than was asked for cannot be in the buffer; never show past it.
        count = result > kReplyMaxBytes ? kReplyMaxBytes : result;
        LogBytes(kUsbLogName, "received", u.ioBuffer.bytes, static_cast<std::size_t>(count),
                 static_cast<std::size_t>(count));
    }
    if (count == 0) {
        PrintNothingRead();
    } else {
        ShowReply(u, count);
    }
}

void ShowReply(const UsbconState& u, std::int32_t count) {
    const auto textLength = static_cast<int>(TextLength(u.ioBuffer));
    std::printf("\n\nThe buffer contains %d Byte(s) of Data.", textLength - 1);
    PrintReplyLines(u.ioBuffer, 1, count > 0 ? static_cast<std::size_t>(count) : 1);
}

void ReadSerialNumber(UsbconState& u) {
    errno = 0;
    const std::int32_t result = u.library.USB_Control(
        u.currentHandle, u.ioBuffer.bytes, kSerialDescriptorLength, SerialDescriptorRequest);
    if (result < 0) {
        const int errorNumber = errno;
        PrintNothingRead();
        // Without an open printer there is nothing to report beyond the message.
        if (u.currentHandle != 0) {
            NoteFailedTransfer(u, "serial number request", errorNumber);
        }
        return;
    }
    const std::size_t received = static_cast<std::size_t>(
        result < kSerialDescriptorLength ? result : kSerialDescriptorLength);
    LogBytes(kUsbLogName, "received serial number", u.ioBuffer.bytes, received, received);
    std::printf("\nSerial Number = ");
    // The descriptor's length byte, read as signed: 128 and more end the loop at once, and
    // the highest index reached, 126, is well inside the buffer.
    const auto length = static_cast<std::int8_t>(u.ioBuffer.bytes[0]);
    for (int i = 2; i < length; ++i) {
        const std::uint8_t byte = u.ioBuffer.bytes[i];
        if (byte >= '0' && byte <= '9') {
            std::putchar(byte);
        }
    }
    std::printf("\n");
}

} // namespace zarvo
