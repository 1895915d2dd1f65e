/*
 * Builds the port listing as one string in two sections: where each port name is mapped, then the
 * devices found. The second section goes from stable link names to device nodes, serial ports
 * first, then USB printers, then parallel ports. Each device line goes through AddLine, which does
 * the escaping, so the helpers hand it raw text. SerialRank decides both the order of the serial
 * ports and how they are described.
 */
#include "zarvo/ports/port_listing.h"

#include "zarvo/text/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace zarvo::ports {
namespace {

using devices::DeviceIdentity;
using devices::DeviceKind;

// The result starts with a space because callers append it straight to a label: ids 0x1a2b and
// 0x42 with product "Cable" and serial 7 give ' 1a2b:0042 "Cable" serial 7'. Without USB data it
// is empty, so the label stands alone.
std::string UsbText(const DeviceIdentity& device) {
    if (!device.usb) {
        return {};
    }
    char ids[16];
    std::snprintf(ids, sizeof ids, " %04x:%04x", device.usb->vendorId, device.usb->productId);
    std::string text = ids;
    if (!device.usb->product.empty()) {
        text.append(" \"").append(device.usb->product).append("\"");
    }
    if (!device.usb->serial.empty()) {
        text.append(" serial ").append(device.usb->serial);
    }
    return text;
}

// Paths, by-id names and USB strings come from outside: shown with their controls escaped.
void AddLine(std::string& text, const std::string& path, const std::string& what,
             const devices::DeviceAccess& access) {
    text += "  " + text::ShownText(path) + "  " + text::ShownText(what) + "  " +
            devices::AccessText(access) + "\n";
}

// The serial ports in the order the listing has always had: USB adapters, then the on-board
// ports, then any other.
int SerialRank(const DeviceIdentity& device) {
    // The name is tested before the USB data, so a ttyUSB or ttyACM device keeps its rank even
    // when no USB data is known. Ranks 0 to 2 must stay the USB ones: ListPortLines labels by that
    // limit.
    if (device.sysname.starts_with("ttyUSB")) {
        return 0;
    }
    if (device.sysname.starts_with("ttyACM")) {
        return 1;
    }
    if (device.usb) {
        return 2;
    }
    return device.sysname.starts_with("ttyS") ? 3 : 4;
}

// The member pointer selects which list of links is printed, so by-id and by-path share this code.
// The collected lines point into devices, which must not change until they are written.
void AddLinks(std::string& text, const std::vector<DeviceIdentity>& devices,
              std::vector<std::string> DeviceIdentity::*links) {
    std::vector<std::pair<std::string, const DeviceIdentity*>> lines;
    for (const DeviceIdentity& device : devices) {
        if (device.kind == DeviceKind::SerialPort) {
            for (const std::string& link : device.*links) {
                lines.emplace_back(link, &device);
            }
        }
    }
    // Sorts by link name across all serial devices, so the links of one device need not stand
    // together; equal names fall back to the device pointer.
    std::sort(lines.begin(), lines.end());
    // Access is asked for the link's own path here, while the device node lines use the access
    // stored with the device.
    for (const auto& [link, device] : lines) {
        AddLine(text, link, "-> " + device->devnode, devices::AccessOf(link));
    }
}

} // namespace

std::string ListPortLines(std::span<const std::string_view> ports, const DeviceMapSources& sources,
                          const devices::DeviceList& found) {
    std::string text = "Ports:\n";
    for (std::string_view port : ports) {
        // The mapped path is escaped only for display; AccessOf needs it unchanged to look at the
        // real file.
        const PortMapping mapping = MapPort(port, sources);
        text += "  " + std::string(port) + ":  " + text::ShownText(mapping.device) + "  (" +
                text::ShownText(mapping.origin) + ")  " +
                devices::AccessText(devices::AccessOf(mapping.device)) + "\n";
    }
    text += "Devices found:\n";
    // Remembers where the section's entries begin; if the text has not grown past this point,
    // nothing was listed.
    const std::size_t heading = text.size();

    AddLinks(text, found.devices, &DeviceIdentity::byId);
    AddLinks(text, found.devices, &DeviceIdentity::byPath);
    std::vector<const DeviceIdentity*> serial;
    for (const DeviceIdentity& device : found.devices) {
        if (device.kind == DeviceKind::SerialPort) {
            serial.push_back(&device);
        }
    }
    // Stable, so ports of equal rank keep the order they have in found: ttyS0, ttyUSB1, ttyUSB0
    // becomes ttyUSB1, ttyUSB0, ttyS0.
    std::stable_sort(serial.begin(), serial.end(),
                     [](const auto* a, const auto* b) { return SerialRank(*a) < SerialRank(*b); });
    for (const DeviceIdentity* device : serial) {
        // Rank 2 is a port with USB data under some other name, so it is still described as USB;
        // rank 4 has neither a known name nor USB data.
        const int rank = SerialRank(*device);
        const std::string what = rank <= 2   ? "USB serial" + UsbText(*device)
                                 : rank == 3 ? "on-board serial port"
                                             : "serial port";
        AddLine(text, device->devnode, what, device->access);
    }
    for (const DeviceIdentity& device : found.devices) {
        if (device.kind == DeviceKind::UsbLinePrinter) {
            AddLine(text, device.devnode, "USB printer" + UsbText(device), device.access);
        }
    }
    // A pass of its own, so parallel ports follow the USB printers however the two are mixed in
    // found.
    for (const DeviceIdentity& device : found.devices) {
        if (device.kind == DeviceKind::ParallelPort) {
            AddLine(text, device.devnode, "parallel port", device.access);
        }
    }
    // A failed read is told even after devices were listed, since the list may then be incomplete.
    // It also takes the place of "none", which would claim that the search had succeeded.
    if (found.reason) {
        text += "  cannot read the device database: " + found.reason.message() + "\n";
    } else if (text.size() == heading) {
        text += "  none\n";
    }
    return text;
}

} // namespace zarvo::ports
