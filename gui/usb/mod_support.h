// mod_support.h - the procedures and program-wide state of usbtester.
//
// ModSupport holds the current printer, the printer table and the transfer buffer, and does
// the tool's USB work through a UsbApi: sending texts, bytes and files, reading and listing a
// reply, scanning and listing printers, opening and closing the current printer, time-outs and
// status. Everything the user is meant to see goes to the message log through the view; no
// procedure returns an error. Single-threaded: call from the window's thread only.
//
// At most one printer is open: every open closes the current one first, and the table row of
// the open printer holds its handle.
#pragma once

#include "usb_api.h"
#include "zarvo/common/printer_table.h"
#include "zarvo/qt/device_watch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace zarvo::usbtester {

// What the procedures need of the windows around them.
class SupportView {
public:
    virtual ~SupportView() = default;
    virtual void AddMessage(const QString& text) = 0;
    // Enables "Pick A Printer"; nothing disables it again.
    virtual void EnablePick() = 0;
    virtual void ShowMainWindow() = 0;
    // The information box "Download File", titled with the reason the file could not be read.
    virtual void ShowDownloadFileBox(const QString& errorDescription) = 0;
};

inline constexpr int kTransferBufferSize = 1024;
inline constexpr int kLargestRead = 32;
inline constexpr std::int16_t kOpenWriteTimeout = 3000;
inline constexpr std::int16_t kOpenReadTimeout = 500;

// The two uses of the numeric dialog.
enum class NumDialogMode : std::int16_t { None = 0, Timeouts = 1, PrinterChoice = 2 };

inline const QString kUnableToLocate = QStringLiteral("Unable to Locate Zarvo Systems USB Printer");

class ModSupport {
public:
    ModSupport(UsbApi& api, SupportView& view) : api_(api), view_(view) {}

    // Start-up: device 1 is the current device number, and from now on a Zarvo printer
    // plugged in or unplugged is told in a line of the log (UsbPlugLine).
    void InitUsb();

    // Sends the text in the code page of code_page.h, in writes of at most 1024 bytes (one
    // write of 0 bytes for an empty text). With no printer open only the "Unable to Locate"
    // line is written. A text with characters that have no code gets one line saying so.
    void SendString(const QString& text);
    // The same for bytes that need no conversion (file pieces, a byte value). false when a
    // write was not taken whole (Write_USB gave less than its count, or -1).
    bool SendBytes(QByteArrayView bytes);
    // Puts one piece of at most 1024 bytes into transferBuffer and sets the transfer length.
    void TextToBuffer(QByteArrayView piece);

    // Sends the file once, in pieces of 128 bytes through SendBytes; a file that cannot be
    // opened or read ends its transfer with the "Download File" box. At the first piece the
    // printer does not take whole (within the write time-out) the file stops, PartialSendLine
    // with the path and the bytes taken is logged, the reason goes to standard error, and
    // the answer is false (no further copies). With no printer open every piece writes the
    // "Unable to Locate" line, as before.
    bool SendFile(const QString& path);

    // Reads up to the requested count (1..31, otherwise 32) and lists the reply.
    void ReadBuffer(std::int16_t requestedCount);
    void DecodeReply();

    void RefreshPrinterList();
    void OpenPrinter(bool startUp, std::int16_t position);
    void ClosePrinter();

    // The line for Status_USB of the open printer (0 without a call when none is open).
    void ReportStatus();

    // OK of the numeric dialog. A filled box that is not a number, or a number outside
    // -32768..32767 after rounding, sends nothing and writes one line naming the fault.
    void ApplyTimeouts(const QString& writeText, const QString& readText);
    void ApplyPrinterChoice(const QString& deviceText);

    NumDialogMode numDialogMode = NumDialogMode::None;

    std::int32_t currentHandle() const { return currentHandle_; }
    std::int16_t deviceNumber() const { return deviceNumber_; }
    std::int16_t printerCount() const { return printerCount_; }
    const PrinterTable& printerTable() const { return printerTable_; }

private:
    bool WriteInPieces(QByteArrayView bytes);

    UsbApi& api_;
    SupportView& view_;

    PrinterTable printerTable_{};
    std::int16_t printerCount_ = 0;
    std::int32_t currentHandle_ = 0;
    std::int16_t deviceNumber_ = 0;

    std::array<std::uint8_t, kTransferBufferSize> transferBuffer_{};
    std::int32_t transferLength_ = 0;
    int bytesRead_ = 0;
    QString printableRun_;
    std::unique_ptr<qt::DeviceWatch> watch_;
};

} // namespace zarvo::usbtester
