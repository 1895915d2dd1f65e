// usb_access.h - a Zarvo USB printer through libzarvo.so, loaded as usbcon loads it.
//
//   UsbSession        the library, loaded and started once for the run; Scan() fills the
//                     printer table as usbcon's scan does. A watch keeps its scans: one
//                     enumeration and each row's serial-number string then serve every later
//                     question, until the bus changes (a USB printer plugged in or unplugged,
//                     as the device events tell, or a row that is gone)
//   UsbAccess         one printer of the scan: "usb" the first row, "usb:SERIAL" the row
//                     whose serial-number string is SERIAL
//
// The table gives each printer's serial number only as the number its digits make, so the
// rows whose number matches SERIAL are opened, one at a time, and asked for their
// serial-number string; the row whose string equals SERIAL is the printer. AskState is the
// interface status request (USB_Status); Read is one mode-130 read of up to 255 bytes under
// the read time-out; Send is one bulk transfer per piece of up to 64 KiB.
#pragma once

#include "printer_access.h"
#include "zarvo/common/printer_table.h"
#include "zarvo/common/usb_library.h"

#include <map>
#include <optional>

namespace zarvo::cli {

class UsbSession {
public:
    UsbSession() = default;
    ~UsbSession();
    UsbSession(const UsbSession&) = delete;
    UsbSession& operator=(const UsbSession&) = delete;

    // Loads and starts the library at the first call; false with the reason after that.
    bool Start(std::string& reason);
    // The printers attached now, rows 0..n-1 of the table: a new enumeration, or the last
    // one while scans are kept and the bus has not changed since.
    int Scan();
    void KeepScans() { keep_ = true; }
    void BusChanged();
    // Under a kept scan, the serial-number string read from a row before; null when none was.
    const std::string* KnownSerial(int row) const;
    void RememberSerial(int row, const std::string& serial);
    const PrinterTable& Table() const { return table_; }
    UsbLibrary& Library() { return library_; }

private:
    UsbLibrary library_;
    PrinterTable table_{};
    std::optional<std::string> startFailure_;
    bool started_ = false;
    bool keep_ = false;
    std::optional<int> rows_;            // the kept scan's row count
    std::map<int, std::string> serials_; // the kept scan's rows, opened once each
};

// The serial-number string of an open printer, read with two standard requests (the device
// descriptor for its index, then the string); nothing when it has none.
std::optional<std::string> ReadUsbSerial(UsbLibrary& library, std::int32_t handle);

class UsbAccess final : public PrinterAccess {
public:
    UsbAccess(UsbSession& session, PrinterName printer);
    ~UsbAccess() override { Close(); }

    OpenOutcome Open() override;
    StateReading AskState(std::chrono::milliseconds timeout) override;
    SendOutcome Send(std::string_view bytes) override;
    ReadOutcome Read(std::chrono::milliseconds timeout) override;
    std::size_t PieceSize() const override { return 65536; }
    std::string Device() const override;
    void Close() override;

    // After Open: the printer's serial-number string and model.
    const std::string& Serial() const { return serial_; }
    std::int32_t ProductId() const { return productId_; }

private:
    OpenOutcome OpenRow(int row);
    OpenOutcome OpenBySerial(int rows);

    UsbSession& session_;
    PrinterName printer_;
    std::int32_t handle_ = 0;
    int row_ = -1;
    std::string serial_;
    std::int32_t productId_ = 0;
};

} // namespace zarvo::cli
