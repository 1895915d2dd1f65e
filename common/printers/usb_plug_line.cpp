#include "zarvo/common/usb_plug_line.h"

namespace zarvo {

std::string UsbPlugLine(const devices::DeviceEvent& event, std::string_view listHint) {
    const devices::DeviceIdentity& device = event.device;
    if (device.kind != devices::DeviceKind::UsbPrinter) {
        return {};
    }
    std::string line = "USB printer ";
    if (device.usb && !device.usb->serial.empty()) {
        line += device.usb->serial;
    } else if (device.usb) {
        line += "on bus " + std::to_string(device.usb->busNumber) + " device " +
                std::to_string(device.usb->deviceNumber);
    } else {
        line += device.devnode;
    }
    if (event.change == devices::DeviceChange::Removed) {
        return line + " unplugged";
    }
    return line + " plugged in; " + std::string(listHint);
}

} // namespace zarvo
