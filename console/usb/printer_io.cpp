#include "printer_io.h"

#include <cstdio>

namespace zarvo {

std::int32_t ReadStatus(UsbconState& u) {
    std::int32_t status = u.library.USB_Status(u.currentHandle);
    if (status == kStatusNoAnswer) {
        status = u.library.USB_Status(u.currentHandle);
    }
    return status;
}

void WriteBuffer(UsbconState& u) {
    // TextLength is at most 257, the buffer's size, even when no zero byte is left in it.
    const auto length = static_cast<std::int32_t>(TextLength(u.ioBuffer));
    if (u.library.Write_Data(u.currentHandle, u.ioBuffer.bytes, length, kWriteMode) < 0) {
        std::printf("Error on write to USB port......\n");
    }
}

void UsbPrinterLink::WriteText(const IoBuffer&) {
    WriteBuffer(u_);
}

void UsbPrinterLink::WriteBytes(const IoBuffer& buffer, std::size_t n) {
    if (n > sizeof buffer.bytes) {
        n = sizeof buffer.bytes;
    }
    u_.library.Write_Data(u_.currentHandle, buffer.bytes, static_cast<std::int32_t>(n), kWriteMode);
}

} // namespace zarvo
