// printer_name.h - what a PRINTER of zarvo's command line names.
//
//   ParsePrinterName(text, problem)  the printer, or nothing with problem set
//
// The forms:
//   COM1..COM3, LPT1..LPT4   a port of the kit, a trailing colon allowed ("COM1:"); its
//                            device comes from the port map (device_map.h) at this moment
//   /path                    a device path (/dev/ttyUSB0, /dev/usb/lp0, /dev/pts/3); a path
//                            whose last part starts with "lp" (lp0, usb/lp0) or "parport" is
//                            a parallel port, any other a serial one
//   usb                      the first Zarvo USB printer
//   usb:SERIAL               the Zarvo USB printer whose serial-number string is SERIAL
// Any other text is refused, with the forms the problem names (kPrinterForms).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::cli {

enum class PrinterKind { Serial, Parallel, Usb };

// "usb", "serial", "parallel": the kind as scripts read it.
const char* KindName(PrinterKind kind);

inline constexpr char kPrinterForms[] =
    "COM1..COM3, LPT1..LPT4, a device path such as /dev/ttyUSB0, usb or usb:SERIAL";

struct PrinterName {
    std::string text; // as given: "COM1", "/dev/ttyUSB0", "usb:ZV00123401"
    PrinterKind kind = PrinterKind::Serial;
    std::string portName;   // "COM1:" for a port of the kit; empty otherwise
    std::string devicePath; // the mapped device or the path given; empty for USB
    std::string origin;     // where the mapping came from ("ZARVO_COM1", "--port", ...)
    std::string usbSerial;  // SERIAL of usb:SERIAL; empty for usb and the ports
};

std::optional<PrinterName> ParsePrinterName(std::string_view text, std::string& problem);

} // namespace zarvo::cli
