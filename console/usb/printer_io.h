// printer_io.h - the transfers of usbcon to and from the current printer.
//
//   ReadStatus(u)   USB_Status, asked once more when the first answer is -1
//   WriteBuffer(u, buffer)
//                   send the buffer up to its first zero byte (a write of length 0
//                   included); a failure prints "Error on write to USB port......\n"
//   UsbPrinterLink  the link the test ticket and HP test file senders write through: text
//                   writes are WriteBuffer, raw writes Write_Data with mode 1, whose failure
//                   the sender reports
//   NoteFailedTransfer(u, action, errorNumber)
//                   after a transfer returned -1: the reason on standard error, once a pass
//                   (StartTransferPass begins one); a printer that is gone is marked lost, and
//                   ClosePrinterIfLost closes it at the end of the pass, so the next pass
//                   opens it again (or finds it missing)
//   TellOnStandardError(line)
//                   a reason or an event on standard error, after what the menu has said so
//                   far, and in the log file
//
// With --log FILE (zarvo/common/log_file.h) every transfer is logged with its bytes:
// "USB: sent 4 bytes: 3C 53 31 3E", "USB: received 1 byte: 11", "USB: received status 1 byte:
// 00"; a write the library refused as "USB: sent 0 of 4 bytes".
//
// Every transfer passes currentHandle as it is; the buffer given (IoBuffer) is the only memory
// handed over.
#pragma once

#include "usbcon_state.h"
#include "zarvo/common/test_ticket.h"
#include "zarvo/protocol.h"

#include <cstdint>
#include <string>

namespace zarvo {

// Who the log lines of the transfers name.
inline constexpr char kUsbLogName[] = "USB:";

std::int32_t ReadStatus(UsbconState& u);
void WriteBuffer(UsbconState& u, const IoBuffer& buffer);
void NoteFailedTransfer(UsbconState& u, const char* action, int errorNumber);
void ClosePrinterIfLost(UsbconState& u);
void StartTransferPass(UsbconState& u);
void TellOnStandardError(const std::string& line);

class UsbPrinterLink : public PrinterLink {
public:
    explicit UsbPrinterLink(UsbconState& u) : u_(u) {}
    void WriteText(const IoBuffer& buffer) override;
    PieceOutcome WriteBytes(const IoBuffer& buffer, std::size_t n) override;

private:
    UsbconState& u_;
};

} // namespace zarvo
