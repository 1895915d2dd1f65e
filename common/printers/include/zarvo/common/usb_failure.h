// usb_failure.h - the one line that tells a user why a USB printer could not be used.
//
//   DescribeNoUsbPrinter(vendorSetting)        a scan found no printer
//   DescribeUsbOpenFailure(row, errorNumber)   opening a row of the scan failed
//   DescribeUsbTransferFailure(action, errorNumber)
//                                              a read, write, status or control request failed
//
// Each returns one line without a trailing newline, starting with "USB: ", for standard
// error. vendorSetting is the value of ZARVO_USB_VENDOR (null when unset); errorNumber is the
// errno the USB library left (0 when it gave none). The fix is added where one helps: the
// vendor id looked for, ZARVO_USB_VENDOR and the udev rule when nothing is found; the udev
// rule and the group lp for EACCES; a rescan for a printer that is gone.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

inline constexpr char kUsbUdevRule[] = "70-zarvo-printers.rules";

std::string DescribeNoUsbPrinter(const char* vendorSetting);
std::string DescribeUsbOpenFailure(int row, int errorNumber);
std::string DescribeUsbTransferFailure(std::string_view action, int errorNumber);

// Whether the library's error number says the printer itself is gone (unplugged, switched
// off, or its USB connection broke), so that its handle is of no further use.
bool UsbPrinterIsGone(int errorNumber);

} // namespace zarvo
