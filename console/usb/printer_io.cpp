#include "printer_io.h"

#include "printer_operations.h"
#include "zarvo/common/log_file.h"
#include "zarvo/common/usb_failure.h"

#include <cerrno>
#include <cstdio>

namespace zarvo {

std::int32_t ReadStatus(UsbconState& u) {
    errno = 0;
    std::int32_t status = u.library.USB_Status(u.currentHandle);
    if (status == ZARVO_STATUS_NO_ANSWER) {
        errno = 0;
        status = u.library.USB_Status(u.currentHandle);
        if (status == ZARVO_STATUS_NO_ANSWER) {
            NoteFailedTransfer(u, "status request", errno);
        }
    }
    if (status != ZARVO_STATUS_NO_ANSWER) {
        const auto byte = static_cast<std::uint8_t>(status);
        LogBytes(kUsbLogName, "received status", &byte, 1, 1);
    }
    return status;
}

void WriteBuffer(UsbconState& u, const IoBuffer& buffer) {
    // TextLength is at most 257, the buffer's size, even when no zero byte is left in it.
    const auto length = static_cast<std::int32_t>(TextLength(buffer));
    errno = 0;
    const std::int32_t written =
        u.library.Write_Data(u.currentHandle, buffer.bytes, length, ZARVO_MODE_WRITE);
    LogBytes(kUsbLogName, "sent", buffer.bytes, written < 0 ? 0 : static_cast<std::size_t>(length),
             static_cast<std::size_t>(length));
    if (written < 0) {
        const int errorNumber = errno;
        std::printf("Error on write to USB port......\n");
        NoteFailedTransfer(u, "write", errorNumber);
    }
}

void NoteFailedTransfer(UsbconState& u, const char* action, int errorNumber) {
    u.printerLost = u.printerLost || UsbPrinterIsGone(errorNumber);
    // One reason for a pass, not one for each line of a ticket the printer does not take.
    if (u.transferReasonGiven) {
        return;
    }
    u.transferReasonGiven = true;
    TellOnStandardError(DescribeUsbTransferFailure(action, errorNumber));
}

void TellOnStandardError(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    WriteLog(line);
}

void ClosePrinterIfLost(UsbconState& u) {
    if (!u.printerLost) {
        return;
    }
    ClosePrinter(u, u.currentIndex);
    u.currentHandle = 0;
    u.printerLost = false;
}

void StartTransferPass(UsbconState& u) {
    u.transferReasonGiven = false;
}

void UsbPrinterLink::WriteText(const IoBuffer& buffer) {
    WriteBuffer(u_, buffer);
}

PieceOutcome UsbPrinterLink::WriteBytes(const IoBuffer& buffer, std::size_t n) {
    if (n > sizeof buffer.bytes) {
        n = sizeof buffer.bytes;
    }
    errno = 0;
    const std::int32_t result = u_.library.Write_Data(
        u_.currentHandle, buffer.bytes, static_cast<std::int32_t>(n), ZARVO_MODE_WRITE);
    LogBytes(kUsbLogName, "sent", buffer.bytes, result < 0 ? 0 : n, n);
    if (result >= 0) {
        return {n, {}};
    }
    const int errorNumber = errno;
    // The sender prints this line; only the printer's loss is noted here.
    u_.printerLost = u_.printerLost || UsbPrinterIsGone(errorNumber);
    return {0, DescribeUsbTransferFailure("write of " + std::to_string(n) + " bytes", errorNumber)};
}

} // namespace zarvo
