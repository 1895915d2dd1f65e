/*
 * Finds, opens and questions a USB printer through a library loaded at run time. UsbSession owns
 * the library, the printer table and the serial numbers already read; each UsbAccess borrows the
 * session and holds at most one open handle. Open starts the session, scans, then takes row 0 or
 * searches for the wanted serial number; AskState, Send and Read then work on that handle. Library
 * failures are reported through errno, so it is cleared before the calls whose errno is read.
 */
#include "usb_access.h"

#include "zarvo/common/usb_failure.h"

#include <cerrno>
#include <cstdlib>

namespace zarvo::cli {

namespace {

constexpr std::size_t kUsbReplyBuffer = 256;
constexpr std::uint8_t kDeviceDescriptorRequest[8] = {0x80, 0x06, 0x00, 0x01, 0, 0, 18, 0};
constexpr int kSerialIndexOffset = 16;

// The number the library makes of a serial-number string: its decimal digits in order, the
// last nine of them.
std::int32_t SerialNumberOf(std::string_view serial) {
    // The remainder is taken at every digit, so the value stays below ten digits; the step before
    // it can reach 9999999999 and needs 64 bits. "AB1234567890" gives 234567890, and a text
    // without digits gives 0. Different strings can share a number, so a match is no proof of
    // identity.
    std::int64_t number = 0;
    for (const char c : serial) {
        if (c >= '0' && c <= '9') {
            number = (number * 10 + (c - '0')) % 1000000000;
        }
    }
    return static_cast<std::int32_t>(number);
}

// Writes one to three bytes, enough for the 16-bit units ReadUsbSerial passes in. 0xE9 becomes C3
// A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

OpenOutcome FailedOpen(int row, int errorNumber) {
    OpenOutcome outcome;
    outcome.state = errorNumber == EBUSY ? PrinterState::InUse : PrinterState::Unreachable;
    outcome.reason = DescribeUsbOpenFailure(row, errorNumber);
    outcome.errorNumber = errorNumber;
    return outcome;
}

} // namespace

UsbSession::~UsbSession() {
    library_.Release();
}

// Tries once per session: success and failure are both remembered, and a later call after a
// failure repeats the stored reason without loading again.
bool UsbSession::Start(std::string& reason) {
    if (started_) {
        return true;
    }
    if (startFailure_) {
        reason = *startFailure_;
        return false;
    }
    int errorNumber = 0;
    if (!library_.Load(errorNumber, "zarvo")) {
        startFailure_ = std::string("USB: cannot load ") + UsbLibrary::kFileName;
    } else if (!library_.ResolveEntries() || library_.proc_address(library_.moduleHandle) != 0 ||
               !library_.ResolveOperations()) {
        startFailure_ = std::string("USB: ") + UsbLibrary::kFileName + " lacks " + library_.missing;
    } else {
        std::int32_t ready = 0;
        // Cleared so that the reason below comes from this call and not from an earlier one.
        errno = 0;
        if (library_.Get_Handle(&ready) == 0) {
            startFailure_ = DescribeUsbTransferFailure("start", errno);
        }
    }
    if (startFailure_) {
        reason = *startFailure_;
        return false;
    }
    started_ = true;
    return true;
}

int UsbSession::Scan() {
    if (!started_) {
        return 0;
    }
    // A kept count of 0 is reused as well, so a printer plugged in later is found after
    // BusChanged.
    if (keep_ && rows_) {
        return *rows_;
    }
    // Row numbers may stand for other printers after a new enumeration, so serial numbers stored
    // by row must go first.
    serials_.clear();
    rows_ = library_.ordinal_9(table_.data());
    return *rows_;
}

// Makes the next Scan enumerate again. The table keeps its rows until then, so a search in
// progress in OpenBySerial can finish its loop.
void UsbSession::BusChanged() {
    rows_.reset();
    serials_.clear();
}

// The pointer leads into the map and is lost when Scan or BusChanged clears it, so callers copy
// the string before either can run.
const std::string* UsbSession::KnownSerial(int row) const {
    const auto known = serials_.find(row);
    return keep_ && known != serials_.end() ? &known->second : nullptr;
}

void UsbSession::RememberSerial(int row, const std::string& serial) {
    if (keep_) {
        serials_[row] = serial;
    }
}

std::optional<std::string> ReadUsbSerial(UsbLibrary& library, std::int32_t handle) {
    std::uint8_t device[18] = {};
    // The index sits at offset 16, so a shorter answer than 17 bytes does not contain it.
    if (library.USB_Control(handle, device, sizeof device, kDeviceDescriptorRequest) < 17) {
        return std::nullopt;
    }
    const std::uint8_t index = device[kSerialIndexOffset];
    if (index == 0) {
        return std::nullopt;
    }
    // US English, as the printers give their strings.
    const std::uint8_t request[8] = {0x80, 0x06, index, 0x03, 0x09, 0x04, 0xFF, 0x00};
    std::uint8_t descriptor[255] = {};
    const std::int32_t got = library.USB_Control(handle, descriptor, sizeof descriptor, request);
    // Both header bytes must be there, and the second must be 3, the type of a string descriptor.
    if (got < 2 || descriptor[1] != 3) {
        return std::nullopt;
    }
    // The shorter of the bytes received and the length the descriptor states, so neither a cut
    // answer nor padding is read as text.
    const int length = std::min<int>(got, descriptor[0]);
    std::string serial;
    // Characters are two bytes, low byte first, after the two-byte header. A length of 10 gives
    // four characters; an odd last byte is left out.
    for (int i = 2; i + 1 < length; i += 2) {
        AppendUtf8(serial, static_cast<char32_t>(descriptor[i] | (descriptor[i + 1] << 8)));
    }
    return serial;
}

// The session is held by reference and used by Close in the destructor, so it must outlive this
// object.
UsbAccess::UsbAccess(UsbSession& session, PrinterName printer)
    : session_(session), printer_(std::move(printer)) {}

std::string UsbAccess::Device() const {
    // The row is set by the first successful open and kept by Close, so the printer can still be
    // named after its handle is gone.
    if (row_ < 0) {
        return printer_.text;
    }
    return "USB printer " + std::to_string(row_) + (serial_.empty() ? "" : " (" + serial_ + ")");
}

OpenOutcome UsbAccess::Open() {
    // A second Open would otherwise overwrite the handle and leave the earlier one open.
    Close();
    OpenOutcome outcome;
    if (!session_.Start(outcome.reason)) {
        return outcome;
    }
    const int rows = session_.Scan();
    if (rows <= 0) {
        outcome.reason = DescribeNoUsbPrinter(std::getenv("ZARVO_USB_VENDOR"));
        return outcome;
    }
    return printer_.usbSerial.empty() ? OpenRow(0) : OpenBySerial(rows);
}

OpenOutcome UsbAccess::OpenRow(int row) {
    UsbLibrary& library = session_.Library();
    errno = 0;
    const std::int32_t handle = library.Locate_Device(0, row);
    if (handle == 0) {
        const int errorNumber = errno;
        // EBUSY and EACCES mean the printer is there but cannot be taken, so the kept scan still
        // holds. After any other error the rows are enumerated anew at the next Scan.
        if (errorNumber != EBUSY && errorNumber != EACCES) {
            session_.BusChanged(); // the row may stand for another printer by now
        }
        return FailedOpen(row, errorNumber);
    }
    handle_ = handle;
    row_ = row;
    productId_ = session_.Table()[static_cast<std::size_t>(row)].productId;
    if (const std::string* known = session_.KnownSerial(row)) {
        serial_ = *known;
    } else {
        // A printer without a serial number is remembered as an empty string, so under a kept scan
        // it is not asked again.
        serial_ = ReadUsbSerial(library, handle).value_or("");
        session_.RememberSerial(row, serial_);
    }
    OpenOutcome outcome;
    outcome.opened = true;
    return outcome;
}

// Narrows the rows by number, then compares the full strings. Serial numbers "A12" and "B12" both
// give 12, so each such row is opened until the string matches.
OpenOutcome UsbAccess::OpenBySerial(int rows) {
    const std::int32_t wanted = SerialNumberOf(printer_.usbSerial);
    std::optional<OpenOutcome> failure;
    std::string others;
    for (int row = 0; row < rows; ++row) {
        if (session_.Table()[static_cast<std::size_t>(row)].serialNumber != wanted) {
            continue;
        }
        // A serial number read earlier under a kept scan rules the row out without opening it.
        if (const std::string* known = session_.KnownSerial(row);
            known != nullptr && *known != printer_.usbSerial) {
            others += (others.empty() ? "" : ", ") + *known;
            continue; // another printer whose digits make the same number
        }
        OpenOutcome outcome = OpenRow(row);
        if (!outcome.opened) {
            // Keeps the first failure; later rows are still tried, as one of them may be the
            // printer.
            failure = failure ? failure : std::optional(outcome);
            continue;
        }
        if (serial_ == printer_.usbSerial) {
            return outcome;
        }
        others += (others.empty() ? "" : ", ") + serial_;
        // The wrong printer is released before the next row is opened.
        Close();
    }
    if (failure) {
        return *failure; // the printer may be the one that could not be asked
    }
    OpenOutcome outcome;
    outcome.errorNumber = ENODEV;
    if (rows >= ZARVO_PRINTER_TABLE_ROWS) {
        // A full table may have left the printer out: the bus has more than it holds.
        outcome.reason = "USB: none of the first " + std::to_string(rows) +
                         " Zarvo printers of the bus has the serial number " + printer_.usbSerial +
                         "; the USB library's table holds no more";
        return outcome;
    }
    outcome.reason =
        "USB: no Zarvo printer has the serial number " + printer_.usbSerial + "; see zarvo list";
    return outcome;
}

StateReading UsbAccess::AskState(std::chrono::milliseconds /*timeout*/) {
    UsbLibrary& library = session_.Library();
    errno = 0;
    const std::int32_t status = library.USB_Status(handle_);
    const int errorNumber = errno;
    // The no-answer value counts as a failed transfer when errno was set too; with errno still 0
    // it goes through the ordinary translation below.
    if (status == ZARVO_STATUS_NO_ANSWER && errorNumber != 0) {
        StateReading reading = StateOfUsbStatus(status);
        if (UsbPrinterIsGone(errorNumber)) {
            reading.state = PrinterState::Unreachable;
        }
        reading.failure = DescribeUsbTransferFailure("status", errorNumber);
        return reading;
    }
    return StateOfUsbStatus(status);
}

// Returns the count the library reports, which the caller has to compare with the size it gave.
// The size is narrowed to 32 bits, which pieces of up to PieceSize fit.
SendOutcome UsbAccess::Send(std::string_view bytes) {
    UsbLibrary& library = session_.Library();
    errno = 0;
    const std::int32_t sent =
        library.Write_Data(handle_, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           static_cast<std::int32_t>(bytes.size()), ZARVO_MODE_WRITE);
    if (sent < 0) {
        return {0, DescribeUsbTransferFailure("write", errno)};
    }
    return {static_cast<std::size_t>(sent), {}};
}

ReadOutcome UsbAccess::Read(std::chrono::milliseconds timeout) {
    UsbLibrary& library = session_.Library();
    // Set before the read it is meant for. A time-out of zero leaves the library's current setting
    // alone.
    if (timeout.count() > 0) {
        library.Timeout_Port("r", static_cast<std::int32_t>(timeout.count()));
    }
    std::uint8_t buffer[kUsbReplyBuffer] = {};
    errno = 0;
    const std::int32_t result =
        library.Read_Data(handle_, buffer, sizeof buffer, ZARVO_MODE_COUNTED_READ);
    ReadOutcome outcome;
    if (result < 0) {
        outcome.reason = DescribeUsbTransferFailure("read", errno);
        return outcome;
    }
    // The first byte holds the count and the data follow it: a count of 3 takes bytes 1 to 3. The
    // largest count, 255, just fills the 256-byte buffer, and the zeroed buffer yields an empty
    // reply when nothing was written to it.
    outcome.bytes.assign(buffer + 1, buffer + 1 + buffer[0]);
    return outcome;
}

void UsbAccess::Close() {
    // Zero marks no open handle, so Close may be called repeatedly, as Open and the destructor do.
    if (handle_ != 0) {
        session_.Library().Close_Port(handle_);
        handle_ = 0;
    }
}

} // namespace zarvo::cli
