#include "devices.h"

#include "port_access.h"

namespace zarvo::cli {


std::unique_ptr<PrinterAccess> SystemDevices::Access(const PrinterName& printer,
                                                     const LineSettings& line) {
    if (printer.kind == PrinterKind::Usb) {
        return std::make_unique<UsbAccess>(usb_, printer);
    }
    return std::make_unique<PortAccess>(ports::CreateSystemPort(), printer, line);
}

} // namespace zarvo::cli
