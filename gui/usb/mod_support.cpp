/*
 * Carries out the tool's USB work on one current printer and reports the results as log lines
 * through the view. Sends pass through one transfer buffer in pieces, and reads fill the same
 * buffer with a count byte followed by the data. A scan closes the printer and rebuilds the table,
 * so an OpenPrinter call has to follow before anything can be sent again. currentHandle_ is the
 * shared switch: 0 means no printer is open, and the sends, ReadBuffer, ReportStatus and
 * ClosePrinter test it before using the handle.
 */
#include "mod_support.h"

#include "zarvo/common/partial_send.h"
#include "zarvo/common/reply_meanings.h"
#include "zarvo/common/usb_plug_line.h"
#include "zarvo/gui/code_page.h"
#include "zarvo/gui/file_pieces.h"
#include "zarvo/gui/typed_number.h"
#include "zarvo/protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace zarvo::usbtester {

namespace {

// A typed number rounded half to even, when it lies in -32768..32767 after rounding.
std::optional<std::int16_t> RoundToInt16(double value) {
    const double whole = gui::RoundHalfEven(value);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // test follows the rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and does
    // not.
    if (!(whole >= -32768.0 && whole <= 32767.0)) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(whole);
}

const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

// At least six digits, zero-filled, the minus sign in front of a negative number.
QString SerialText(std::int32_t serial) {
    // Widened to 64 bits before the sign changes, because -2147483648 has no positive counterpart
    // in 32 bits. For example, -42 gives "-000042", and 1234567 keeps its seven digits.
    const qint64 magnitude = serial < 0 ? -static_cast<qint64>(serial) : serial;
    return (serial < 0 ? QStringLiteral("-") : QString()) +
           QStringLiteral("%1").arg(magnitude, 6, 10, QLatin1Char('0'));
}

QString ModelText(std::int32_t productId) {
    const std::string_view name = ModelName(productId);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))
        .leftJustified(64, QLatin1Char(' '));
}

} // namespace

void ModSupport::InitUsb() {
    deviceNumber_ = 1;
    // Plugging is told as it happens; the printer list itself changes at the next scan.
    watch_ = std::make_unique<qt::DeviceWatch>([this](const devices::DeviceEvent& event) {
        const std::string line = UsbPlugLine(event, "Scan for Printers lists it");
        // An empty line means this event is not worth telling.
        if (!line.empty())
            view_.AddMessage(QString::fromStdString(line));
    });
}

void ModSupport::SendString(const QString& text) {
    if (currentHandle_ == 0) {
        view_.AddMessage(kUnableToLocate);
        return;
    }
    const gui::EncodedText encoded = gui::ToSingleByteCodePage(text);
    // The text is still sent, with its replacements; the message only tells the user that the
    // printer gets something other than what was typed.
    if (encoded.replaced) {
        view_.AddMessage(gui::NoCodeMessage());
    }
    WriteInPieces(encoded.bytes);
}

bool ModSupport::SendBytes(QByteArrayView bytes) {
    if (currentHandle_ == 0) {
        view_.AddMessage(kUnableToLocate);
        // true although nothing was sent: false would make SendFile report that the printer
        // stopped partway. The "Unable to Locate" line has already told the user.
        return true;
    }
    return WriteInPieces(bytes);
}

bool ModSupport::WriteInPieces(QByteArrayView bytes) {
    // A text longer than transferBuffer goes out whole, one buffer-full at a time.
    bool takenWhole = true;
    qsizetype offset = 0;
    // The test stands at the end so that an empty text still makes one write of 0 bytes. 2500
    // bytes go out as 1024, 1024 and 452.
    do {
        const qsizetype length = std::min<qsizetype>(kTransferBufferSize, bytes.size() - offset);
        TextToBuffer(bytes.sliced(offset, length));
        // The write stands left of &&, so it runs for each piece even after an earlier one fell
        // short; with the operands swapped, the first short write would suppress the rest. Once
        // false, takenWhole stays false.
        takenWhole = api_.Write_USB(currentHandle_, transferBuffer_.data(), transferLength_,
                                    ZARVO_MODE_WRITE) == transferLength_ &&
                     takenWhole;
        offset += length;
    } while (offset < bytes.size());
    return takenWhole;
}

void ModSupport::TextToBuffer(QByteArrayView piece) {
    transferLength_ =
        static_cast<std::int32_t>(std::min<qsizetype>(piece.size(), kTransferBufferSize));
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (transferLength_ > 0) {
        std::memcpy(transferBuffer_.data(), piece.data(),
                    static_cast<std::size_t>(transferLength_));
    }
}

bool ModSupport::SendFile(const QString& path) {
    const gui::FileSendResult result =
        gui::SendFilePieces(path, [this](const QByteArray& piece) { return SendBytes(piece); });
    if (result.outcome == gui::FileSendResult::Outcome::Stopped) {
        std::fprintf(stderr, "%s: Write_USB failed or timed out after %lld bytes\n",
                     path.toLocal8Bit().constData(), static_cast<long long>(result.bytesSent));
        view_.AddMessage(QString::fromStdString(
            PartialSendLine(path.toStdString(), static_cast<std::uint64_t>(result.bytesSent),
                            static_cast<std::uint64_t>(result.fileSize))));
        return false;
    }
    // A file that could not be opened or read gets its box and still answers true; false is kept
    // for a printer that stopped taking bytes.
    if (!result.ok()) {
        view_.ShowDownloadFileBox(result.errorText);
    }
    return true;
}

void ModSupport::ReadBuffer(std::int16_t requestedCount) {
    if (currentHandle_ == 0) {
        view_.AddMessage(kUnableToLocate);
        return;
    }
    // A request of 10 stays 10, while 0, 32 and 40 all become 32.
    transferLength_ =
        requestedCount >= 1 && requestedCount <= kLargestRead - 1 ? requestedCount : kLargestRead;
    // In a counted read the first byte receives the number of bytes and the data starts at index
    // 1. Clearing it keeps a failed read from passing off an old byte as a count.
    transferBuffer_[0] = 0;
    api_.Read_USB(currentHandle_, transferBuffer_.data(), transferLength_, ZARVO_MODE_COUNTED_READ);
    // A library that reports more than was asked for is held to the request.
    bytesRead_ = std::min<int>(transferBuffer_[0], transferLength_);
    if (bytesRead_ > 0) {
        DecodeReply();
    } else {
        view_.AddMessage(QStringLiteral("Nothing read from the print buffer, this time.  If you "
                                        "were expecting data, try again."));
    }
}

// Gathers neighbouring printable bytes into one line and gives each other byte a line of its own.
// The reply 'O', 'K', 0x06 gives a line for the 2-byte string "OK", then one for "Byte #3 is 0x6".
// i is both the position shown and the buffer index, as index 0 holds the count.
void ModSupport::DecodeReply() {
    view_.AddMessage(QString::number(bytesRead_) +
                     QStringLiteral(" byte(s) read from printer buffer."));
    auto flushRun = [this] {
        if (!printableRun_.isEmpty()) {
            view_.AddMessage(QString::number(printableRun_.size()) +
                             QStringLiteral(" Bytes returned as string = ") + printableRun_);
            printableRun_.clear();
        }
    };
    for (int i = 1; i <= bytesRead_; ++i) {
        const std::uint8_t b = transferBuffer_[static_cast<std::size_t>(i)];
        if (b >= 32 && b <= 126) {
            printableRun_.append(QLatin1Char(static_cast<char>(b)));
            continue;
        }
        // The pending run is written first, so the log keeps the order of the reply.
        flushRun();
        const std::string_view name = ReplyMeaning(b);
        view_.AddMessage(QStringLiteral("Byte #") + QString::number(i) + QStringLiteral(" is 0x") +
                         QString::number(b, 16).toUpper() + QStringLiteral(" which is a ") +
                         QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    // A reply that ends in printable bytes still has its last run waiting here.
    flushRun();
}

void ModSupport::RefreshPrinterList() {
    // Closed before the table is wiped, since the open printer's row holds its handle. Wiping also
    // removes rows that a longer, earlier scan left behind.
    ClosePrinter();
    printerTable_ = {};
    const std::int16_t found = api_.USB_Find(printerTable_.data());
    // The table has 127 rows; a count beyond them, or below 0, is not believed.
    printerCount_ = std::clamp<std::int16_t>(found, 0, kPrinterTableRows);
    if (printerCount_ > 1) {
        view_.EnablePick();
    }
    view_.ShowMainWindow();
    view_.AddMessage(QStringLiteral("Found ") + QString::number(printerCount_) +
                     QStringLiteral(" Zarvo Systems USB printer(s)"));
    if (printerCount_ < 1) {
        return;
    }
    view_.AddMessage(kCrLf + QStringLiteral("Device") + kTab + QStringLiteral("Serial"));
    view_.AddMessage(QStringLiteral("Number") + kTab + QStringLiteral("Number") + kTab +
                     QStringLiteral("Name"));
    view_.AddMessage(QStringLiteral("======") + kTab + QStringLiteral("======") + kTab +
                     QStringLiteral("=================="));
    for (int r = 1; r <= printerCount_; ++r) {
        const PrinterEntry& row = printerTable_[static_cast<std::size_t>(r - 1)];
        view_.AddMessage(QString::number(r) + kTab + SerialText(row.serialNumber) + kTab +
                         ModelText(row.productId));
    }
}

void ModSupport::OpenPrinter(bool startUp, std::int16_t position) {
    // A position outside the list falls back to the first row. With an empty list it becomes 0 as
    // well, and the open is still tried.
    if (position < 0 || position >= printerCount_) {
        position = 0;
    }
    ClosePrinter();
    currentHandle_ = api_.USB_LocateAndOpenDevice(startUp ? -1 : 0, position);
    // On failure deviceNumber_ keeps its old value, so the next Scan for Printers tries that
    // device again.
    if (currentHandle_ == 0) {
        return;
    }
    deviceNumber_ = static_cast<std::int16_t>(position + 1);
    printerTable_[static_cast<std::size_t>(position)].handle = currentHandle_;
    // Each successful open sets 3000 ms for writing and 500 ms for reading, so time-outs the user
    // entered earlier are replaced after a scan or a pick.
    api_.USB_Timeout("w", kOpenWriteTimeout);
    api_.USB_Timeout("r", kOpenReadTimeout);
}

void ModSupport::ClosePrinter() {
    if (currentHandle_ == 0) {
        return;
    }
    api_.USB_Close(currentHandle_);
    currentHandle_ = 0;
    // deviceNumber_ is 0 until InitUsb runs, which would index the row before the first.
    if (deviceNumber_ >= 1 && deviceNumber_ <= kPrinterTableRows) {
        printerTable_[static_cast<std::size_t>(deviceNumber_ - 1)].handle = 0;
    }
}

void ModSupport::ReportStatus() {
    // With no printer open the status is taken as 0 and the library is not called. A value without
    // a case of its own is shown as a number.
    const std::int32_t s = currentHandle_ != 0 ? api_.Status_USB(currentHandle_) : 0;
    switch (s) {
    case ZARVO_STATUS_NO_ANSWER:
        view_.AddMessage(QStringLiteral("No Response from Printer"));
        break;
    case ZARVO_STATUS_ERROR:
        view_.AddMessage(QStringLiteral("General Printer Error"));
        break;
    case ZARVO_STATUS_READY:
        view_.AddMessage(QStringLiteral("Printer Ready"));
        break;
    case ZARVO_STATUS_PAPER_OUT:
        view_.AddMessage(QStringLiteral("Printer Out of Paper"));
        break;
    default:
        view_.AddMessage(QStringLiteral("USB Status = ") + QString::number(s));
        break;
    }
}

namespace {

// The time-out of one box: nothing for an empty box; a fault line when it is not usable.
struct TimeoutEntry {
    bool given = false;
    std::int16_t ms = 0;
    QString fault;
};

TimeoutEntry ReadTimeoutBox(const QString& label, const QString& text) {
    TimeoutEntry entry;
    // Only a truly empty box counts as not given; blanks go on to the parser. A typed 0 is given,
    // which is why the flag is kept apart from ms.
    if (text.isEmpty()) {
        return entry;
    }
    entry.given = true;
    const std::optional<double> value = gui::ParseTypedNumber(text);
    if (!value) {
        entry.fault = label + QStringLiteral(" \"") + text + QStringLiteral("\" is not a number");
        return entry;
    }
    const std::optional<std::int16_t> ms = RoundToInt16(*value);
    if (!ms) {
        entry.fault = label + QStringLiteral(" ") + text.trimmed() +
                      QStringLiteral(" is outside -32768..32767");
        return entry;
    }
    entry.ms = *ms;
    return entry;
}

} // namespace

void ModSupport::ApplyTimeouts(const QString& writeText, const QString& readText) {
    const TimeoutEntry write = ReadTimeoutBox(QStringLiteral("Write Timeout"), writeText);
    const TimeoutEntry read = ReadTimeoutBox(QStringLiteral("Read Timeout"), readText);
    // Both boxes are checked before either time-out is set, so a fault in one leaves both
    // unchanged. If both are faulty, only the write box is reported.
    for (const TimeoutEntry* entry : {&write, &read}) {
        if (!entry->fault.isEmpty()) {
            view_.AddMessage(QStringLiteral("USB timeouts not set: ") + entry->fault);
            return;
        }
    }
    if (write.given) {
        api_.USB_Timeout("w", write.ms);
    }
    if (read.given) {
        api_.USB_Timeout("r", read.ms);
    }
}

void ModSupport::ApplyPrinterChoice(const QString& deviceText) {
    const QString kNotOpened = QStringLiteral("No printer opened: ");
    if (deviceText.isEmpty()) {
        view_.AddMessage(kNotOpened + QStringLiteral("enter a Device Number first"));
        return;
    }
    const std::optional<double> value = gui::ParseTypedNumber(deviceText);
    if (!value) {
        view_.AddMessage(kNotOpened + QStringLiteral("Device Number \"") + deviceText +
                         QStringLiteral("\" is not a number"));
        return;
    }
    // 1 is subtracted before rounding, which matters for halves: 2.5 becomes 1.5, rounds to
    // position 2 and means device 3, whereas rounding first would give device 2.
    const std::optional<std::int16_t> position = RoundToInt16(*value - 1.0);
    if (!position) {
        view_.AddMessage(kNotOpened + QStringLiteral("Device Number ") + deviceText.trimmed() +
                         QStringLiteral(" is far outside the list"));
        return;
    }
    // Only numbers beyond the 16-bit range are refused above. A 9 typed with three printers listed
    // arrives here as position 8, and OpenPrinter opens the first printer instead.
    OpenPrinter(false, *position);
}

} // namespace zarvo::usbtester
