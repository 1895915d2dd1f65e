// zarvo list: every printer the kit can reach, from the kernel's device database
// (zarvo/devices/device_list.h): the Zarvo USB printers, then the serial and parallel devices
// that --list-ports finds. Each line starts with what to pass as PRINTER.
#include "command_setup.h"
#include "commands.h"
#include "zarvo/devices/device_list.h"
#include "zarvo/text/shown_text.h"

#include <cstdio>

namespace zarvo::cli {

namespace {

// One row of the listing before it is formatted. Line and Json both work from it, so the text and
// the JSON agree on the name and the kind.
struct Listed {
    std::string printer;
    PrinterKind kind = PrinterKind::Serial;
    // Not owned: it points into the DeviceList that RunList holds, so that list must outlive the
    // rows and must not change while they exist.
    const devices::DeviceIdentity* device = nullptr;
};

// Keeps the address of its argument in the result, so it must be given an element that stays in
// place, not a temporary. A watched path is no printer and yields nothing, which RunList skips.
std::optional<Listed> ListedOf(const devices::DeviceIdentity& device) {
    switch (device.kind) {
    case devices::DeviceKind::UsbPrinter:
        // Serial ZV00123401 gives "usb:ZV00123401". Without a serial the bare "usb" is used,
        // because ParsePrinterName refuses "usb:" with nothing after it.
        return Listed{device.usb && !device.usb->serial.empty() ? "usb:" + device.usb->serial
                                                                : "usb",
                      PrinterKind::Usb, &device};
    case devices::DeviceKind::SerialPort:
        return Listed{device.devnode, PrinterKind::Serial, &device};
    case devices::DeviceKind::UsbLinePrinter:
    case devices::DeviceKind::ParallelPort:
        return Listed{device.devnode, PrinterKind::Parallel, &device};
    case devices::DeviceKind::WatchedPath:
        break;
    }
    return std::nullopt;
}

std::string Line(const Listed& listed) {
    const devices::DeviceIdentity& device = *listed.device;
    std::string line = listed.printer + "  " + KindName(listed.kind) + "  " + device.devnode;
    if (device.usb) {
        // Two four-digit ids with their colon and the terminator take 10 of the 16 bytes; snprintf
        // would cut anything longer.
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", device.usb->vendorId, device.usb->productId);
        line += std::string("  ") + ids;
        if (!device.usb->product.empty()) {
            line += "  " + device.usb->product;
        }
        line += "  bus " + std::to_string(device.usb->busNumber) + " device " +
                std::to_string(device.usb->deviceNumber);
    }
    // Only the first by-id name is shown here, to keep the row on one line; the JSON carries the
    // whole list.
    if (!device.byId.empty()) {
        line += "  " + device.byId.front();
    }
    // The device's strings and names come from outside.
    return text::ShownText(line) + "  " + devices::AccessText(device.access);
}

// The keys come out in the order they are inserted, since ordered_json does not sort them.
// "access" is true for CanOpen alone; every other access state becomes false.
nlohmann::ordered_json Json(const Listed& listed) {
    const devices::DeviceIdentity& device = *listed.device;
    nlohmann::ordered_json object = {
        {"printer", listed.printer},
        {"kind", KindName(listed.kind)},
        {"device", device.devnode},
        {"access", device.access.state == devices::AccessState::CanOpen},
    };
    if (device.usb) {
        // Serial and product are given for Zarvo USB printers only, while bus and address are
        // given for any device with USB data, such as a serial adapter.
        if (listed.kind == PrinterKind::Usb) {
            object["serial"] = device.usb->serial;
            object["product"] = device.usb->product;
        }
        object["bus"] = device.usb->busNumber;
        object["address"] = device.usb->deviceNumber;
    }
    object["byId"] = device.byId;
    object["byPath"] = device.byPath;
    return object;
}

} // namespace

int RunList(const CommandLine& commandLine, Devices& /*devices*/, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("list");
    CommandSetup setup;
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    const devices::DeviceList found = devices::ListDevices();
    // A failed read of the database does not end the command: whatever was found is still listed,
    // and the failure shows again in the exit status.
    if (found.reason) {
        std::fprintf(streams.err, "zarvo: cannot read the device database: %s\n",
                     found.reason.message().c_str());
    }
    // The USB printers first: they are what "usb" names.
    std::vector<Listed> listed;
    // Two passes over the same list: the first keeps the USB kind, the second the rest. A device
    // matches exactly one pass, so none appears twice, and the order within each group is that of
    // the database.
    for (const bool usb : {true, false}) {
        for (const devices::DeviceIdentity& device : found.devices) {
            const std::optional<Listed> each = ListedOf(device);
            if (each && (each->kind == PrinterKind::Usb) == usb) {
                listed.push_back(*each);
            }
        }
    }
    if (setup.json) {
        // Made an array explicitly: a default ordered_json is null, and with no printers the
        // output has to be an empty array.
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const Listed& each : listed) {
            all.push_back(Json(each));
        }
        std::fprintf(streams.out, "%s\n", JsonLine(all).c_str());
    } else {
        for (const Listed& each : listed) {
            std::fprintf(streams.out, "%s\n", Line(each).c_str());
        }
    }
    // An empty list is a success; only a failed read of the database gives 1, even when rows were
    // printed.
    return found.reason ? 1 : 0;
}

} // namespace zarvo::cli
