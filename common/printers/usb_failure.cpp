/*
 * Builds the messages piece by piece and returns them; nothing is printed or kept here. For a
 * failed open or transfer the error number picks both the reason and the hint behind it, while the
 * no-printer message is worded from the vendor setting instead. An error number without a hint of
 * its own still gets its reason.
 */
#include "zarvo/common/usb_failure.h"

#include "zarvo/usb/vendor_filter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zarvo {
namespace {

// Zero is caught first because strerror(0) would word the failure as a success.
std::string Reason(int errorNumber) {
    return errorNumber != 0 ? std::strerror(errorNumber) : "the USB library gave no reason";
}

// The mask keeps the result at four digits, which fit the eight bytes with their zero: 0x5 becomes
// "0005".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xffffu);
    return text;
}

} // namespace

std::string DescribeNoUsbPrinter(const char* vendorSetting) {
    const std::optional<usb::VendorFilter> parsed = usb::ParseVendorFilter(vendorSetting);
    // A setting that does not parse falls back to the default filter; parsed stays empty, so the
    // text for a single vendor can say that the setting was ignored.
    const usb::VendorFilter filter = parsed.value_or(usb::VendorFilter{});
    // Null and the empty text both read as not set.
    const std::string setting = vendorSetting != nullptr && *vendorSetting != '\0'
                                    ? std::string("ZARVO_USB_VENDOR=") + vendorSetting
                                    : std::string("ZARVO_USB_VENDOR is not set");
    std::string line = "USB: no printer found: ";
    if (filter.anyVendor) {
        line += "no USB printer-class device of any vendor is attached (" + setting + ")";
    } else {
        line += "no printer with vendor id " + Hex4(filter.vendorId) + " is attached (" + setting;
        if (!parsed) {
            line += ", which is not a hexadecimal vendor id or \"any\", so it was ignored";
        }
        line += "); for printers of another vendor set ZARVO_USB_VENDOR to their vendor id in "
                "hexadecimal, or to any";
    }
    line += "; the udev rule " + std::string(kUsbUdevRule) +
            " must match the vendor id to give this user access";
    return line;
}

std::string DescribeUsbOpenFailure(int row, int errorNumber) {
    std::string line =
        "USB: cannot open printer " + std::to_string(row) + ": " + Reason(errorNumber);
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        line += "; the udev rule " + std::string(kUsbUdevRule) +
                " gives the user at the seat and the group lp access: install it in "
                "/etc/udev/rules.d and plug the printer in again, or join the group: sudo "
                "usermod -aG lp $USER, then log in again";
        break;
    case EBUSY:
        line += "; another program holds the printer";
        break;
    // ENOENT counts as gone when opening, though UsbPrinterIsGone accepts ENODEV alone.
    case ENODEV:
    case ENOENT:
        line += "; the printer has gone since the last scan: scan again (choice 7)";
        break;
    default:
        break;
    }
    return line;
}

std::string DescribeUsbTransferFailure(std::string_view action, int errorNumber) {
    std::string line = "USB: " + std::string(action) + " failed: " + Reason(errorNumber);
    // The text says the printer is closed, but nothing here closes it: that is left to the caller.
    if (UsbPrinterIsGone(errorNumber)) {
        line += "; the printer was unplugged or switched off, so it is closed";
    } else if (errorNumber == ETIMEDOUT) {
        line += "; the printer did not answer within the time-out";
    }
    return line;
}

bool UsbPrinterIsGone(int errorNumber) {
    return errorNumber == ENODEV;
}

} // namespace zarvo
