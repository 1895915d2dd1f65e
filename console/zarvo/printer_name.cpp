/*
 * Sorts the text of a printer argument into USB, device path or kit port, trying them in that
 * order, and fills in what the access classes need. Nothing is opened and no path is checked for
 * existence, so a well-formed name can still fail later at Open.
 */
#include "printer_name.h"

#include "zarvo/ports/device_map.h"

namespace zarvo::cli {

namespace {

constexpr std::string_view kUsb = "usb";
constexpr std::string_view kUsbPrefix = "usb:";

bool IsParallelPath(std::string_view path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken.
    // "/dev/usb/lp0" gives "lp0".
    const std::string_view last = path.substr(path.rfind('/') + 1);
    return last.starts_with("lp") || last.starts_with("parport");
}

} // namespace

const char* KindName(PrinterKind kind) {
    switch (kind) {
    case PrinterKind::Usb:
        return "usb";
    case PrinterKind::Parallel:
        return "parallel";
    case PrinterKind::Serial:
        break;
    }
    // Reached for Serial, and for any value outside the enumeration.
    return "serial";
}

std::optional<PrinterName> ParsePrinterName(std::string_view text, std::string& problem) {
    PrinterName printer;
    printer.text = std::string(text);
    if (text == kUsb || text.starts_with(kUsbPrefix)) {
        printer.kind = PrinterKind::Usb;
        if (text.starts_with(kUsbPrefix)) {
            printer.usbSerial = std::string(text.substr(kUsbPrefix.size()));
            // An empty serial is how plain "usb" is stored, so accepting "usb:" would quietly
            // select the first printer.
            if (printer.usbSerial.empty()) {
                problem = "printer 'usb:' names no serial number (usb:SERIAL)";
                return std::nullopt;
            }
        }
        return printer;
    }
    if (text.starts_with('/')) {
        // The kind is decided by the name alone; the device itself is not looked at.
        printer.kind = IsParallelPath(text) ? PrinterKind::Parallel : PrinterKind::Serial;
        printer.devicePath = printer.text;
        printer.origin = "the device path given";
        return printer;
    }
    const std::string port = ports::CanonicalPortName(text);
    if (port.empty()) {
        problem = "unknown printer '" + printer.text + "' (" + kPrinterForms + ")";
        return std::nullopt;
    }
    printer.kind = port.starts_with("COM") ? PrinterKind::Serial : PrinterKind::Parallel;
    // The colon is added to the canonical name, so "COM1" and "COM1:" end up the same.
    printer.portName = port + ":";
    const ports::PortMapping mapping = ports::MapPort(port, ports::SystemDeviceMapSources());
    printer.devicePath = mapping.device;
    printer.origin = mapping.origin;
    return printer;
}

} // namespace zarvo::cli
