/*
 * Words one device event as a line, naming the printer by the best identity the event carries:
 * serial number, then bus and device number, then device node.
 */
#include "zarvo/common/usb_plug_line.h"

#include "zarvo/text/shown_text.h"

namespace zarvo {

std::string UsbPlugLine(const devices::DeviceEvent& event, std::string_view listHint) {
    const devices::DeviceIdentity& device = event.device;
    if (device.kind != devices::DeviceKind::UsbPrinter) {
        return {};
    }
    std::string line = "USB printer ";
    if (device.usb && !device.usb->serial.empty()) {
        line += text::ShownText(device.usb->serial); // the device's own string
    } else if (device.usb) {
        line += "on bus " + std::to_string(device.usb->busNumber) + " device " +
                std::to_string(device.usb->deviceNumber);
    } else {
        line += text::ShownText(device.devnode);
    }
    // listHint goes into the plugged-in line alone; every change but Removed gets that wording.
    if (event.change == devices::DeviceChange::Removed) {
        return line + " unplugged";
    }
    return line + " plugged in; " + std::string(listHint);
}

} // namespace zarvo
