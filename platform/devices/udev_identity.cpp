// What the kit makes of one udev device: its kind, names and USB details.
#include "udev_handles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zarvo::devices {
namespace {

// libudev answers null for a value a device does not have, and a std::string built from null is
// undefined behaviour. After this step an absent value and an empty one look the same, so the
// callers below test for empty.
std::string Text(const char* value) {
    return value != nullptr ? value : "";
}

std::string Attribute(udev_device* device, const char* name) {
    return Text(udev_device_get_sysattr_value(device, name));
}

std::string Property(udev_device* device, const char* name) {
    return Text(udev_device_get_property_value(device, name));
}

// A hexadecimal id as sysfs writes it ("0403"); nothing for anything else.
std::optional<std::uint16_t> HexId(const std::string& text) {
    // Four hexadecimal digits reach 0xffff at most, so the cast at the end loses nothing. Shorter
    // texts count too: PRODUCT writes "403" where sysfs writes "0403", and both give 0x0403.
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // strtoul stops at the first character it cannot take, so "04g3" leaves end on the 'g' and is
    // refused instead of being read as 0x04.
    if (*end != '\0') {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Base 10 whatever the leading zeros, so "001" is 1. An empty text gives 0, which UsbDetailsOf
// takes as not known.
int Decimal(const std::string& text) {
    return text.empty() ? 0 : std::atoi(text.c_str());
}

// The ids of a USB device from its attributes, else from PRODUCT ("403/6001/600"), which a
// remove event still carries.
std::optional<std::pair<std::uint16_t, std::uint16_t>> UsbIds(udev_device* device, bool inSysfs) {
    if (inSysfs) {
        const auto vendor = HexId(Attribute(device, "idVendor"));
        const auto product = HexId(Attribute(device, "idProduct"));
        // Both ids must come from the same source; when either attribute is absent or malformed,
        // PRODUCT supplies the pair.
        if (vendor && product) {
            return std::pair(*vendor, *product);
        }
    }
    const std::string ids = Property(device, "PRODUCT");
    const std::size_t first = ids.find('/');
    const std::size_t second = ids.find('/', first + 1);
    // Tested only after both searches: without any slash, first + 1 wraps round to 0 and the
    // second search merely fails again. For "403/6001/600" first is 3 and second is 8, which cuts
    // out "403" and the four characters "6001".
    if (first == std::string::npos || second == std::string::npos) {
        return std::nullopt;
    }
    const auto vendor = HexId(ids.substr(0, first));
    const auto product = HexId(ids.substr(first + 1, second - first - 1));
    if (!vendor || !product) {
        return std::nullopt;
    }
    return std::pair(*vendor, *product);
}

std::optional<UsbDetails> UsbDetailsOf(udev_device* usbDevice, bool inSysfs) {
    const auto ids = UsbIds(usbDevice, inSysfs);
    if (!ids) {
        return std::nullopt;
    }
    UsbDetails details;
    details.vendorId = ids->first;
    details.productId = ids->second;
    if (inSysfs) {
        details.product = Attribute(usbDevice, "product");
        details.serial = Attribute(usbDevice, "serial");
        details.busNumber = Decimal(Attribute(usbDevice, "busnum"));
        details.deviceNumber = Decimal(Attribute(usbDevice, "devnum"));
    }
    // Also reached when the device was in sysfs but gave no serial, not only after a removal.
    if (details.serial.empty()) {
        details.serial = Property(usbDevice, "ID_SERIAL_SHORT");
    }
    // USB buses are numbered from 1, so 0 means the attribute was not read. Both numbers are then
    // taken from the properties, so that they describe one address.
    if (details.busNumber == 0) {
        details.busNumber = Decimal(Property(usbDevice, "BUSNUM"));
        details.deviceNumber = Decimal(Property(usbDevice, "DEVNUM"));
    }
    return details;
}

bool NumberedName(std::string_view name, std::string_view stem) {
    // The name must be longer than the stem, since all_of over no characters is true and a bare
    // "lp" would pass. "lp0" and "lp12" pass, "lp0a" does not.
    return name.size() > stem.size() && name.starts_with(stem) &&
           std::all_of(name.begin() + static_cast<long>(stem.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<DeviceKind> KindOf(udev_device* device, const usb::VendorFilter& filter,
                                 bool inSysfs) {
    const std::string subsystem = Text(udev_device_get_subsystem(device));
    const std::string sysname = Text(udev_device_get_sysname(device));
    const std::string syspath = Text(udev_device_get_syspath(device));
    if (subsystem == "tty") {
        // Judged by the path alone, so it works for a removed device as well.
        if (syspath.find("/devices/virtual/") != std::string::npos) {
            return std::nullopt;
        }
        // Serial core ports report their UART's type; 0 is a name without hardware.
        if (inSysfs &&
            (udev_device_get_parent(device) == nullptr || Attribute(device, "type") == "0")) {
            return std::nullopt;
        }
        return DeviceKind::SerialPort;
    }
    // The usb subsystem also holds the interfaces of each device; the devtype keeps only the
    // device as a whole.
    if (subsystem == "usb" && Text(udev_device_get_devtype(device)) == "usb_device") {
        const auto ids = UsbIds(device, inSysfs);
        if (ids && filter.Matches(ids->first)) {
            return DeviceKind::UsbPrinter;
        }
        return std::nullopt;
    }
    // A USB line printer and a parallel port can both be called lp0, so the subsystem has to tell
    // them apart.
    if (subsystem == "usbmisc" && NumberedName(sysname, "lp")) {
        return DeviceKind::UsbLinePrinter;
    }
    if (subsystem == "lp" && NumberedName(sysname, "lp")) {
        return DeviceKind::ParallelPort;
    }
    return std::nullopt;
}

// udev's links, from its list and from the DEVLINKS property (which a testbed or a remove
// event may carry alone), each once.
void AddLinks(udev_device* device, DeviceIdentity& identity) {
    std::vector<std::string> links;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_device_get_devlinks_list_entry(device)) {
        links.push_back(udev_list_entry_get_name(entry));
    }
    const std::string property = Property(device, "DEVLINKS");
    for (std::size_t at = 0; at < property.size();) {
        // A last link without a blank after it ends at the text's size, and at then steps past the
        // size and ends the loop. Blanks in a row give end == at and add nothing.
        const std::size_t end = std::min(property.find(' ', at), property.size());
        if (end > at) {
            links.push_back(property.substr(at, end - at));
        }
        at = end + 1;
    }
    // unique drops equal neighbours only, so the sort must come first. It also makes the order of
    // byId and byPath independent of the order udev reports.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    for (const std::string& link : links) {
        if (link.find("/by-id/") != std::string::npos) {
            identity.byId.push_back(link);
        } else if (link.find("/by-path/") != std::string::npos) {
            identity.byPath.push_back(link);
        }
    }
}

} // namespace

std::optional<DeviceIdentity> IdentityOf(udev_device* device, const usb::VendorFilter& filter,
                                         bool inSysfs) {
    const std::optional<DeviceKind> kind = KindOf(device, filter, inSysfs);
    const char* devnode = udev_device_get_devnode(device);
    // A device of a listed kind without a device file has nothing a tool could open; the test also
    // keeps null out of the devnode string.
    if (!kind || devnode == nullptr) {
        return std::nullopt;
    }
    DeviceIdentity identity;
    identity.kind = *kind;
    identity.sysname = Text(udev_device_get_sysname(device));
    identity.syspath = Text(udev_device_get_syspath(device));
    identity.devnode = devnode;
    AddLinks(device, identity);
    // A USB printer is itself the USB device, while the other kinds look for one among their
    // parents. The parent libudev returns belongs to the child and must not be unreferenced here.
    // After a removal the other kinds carry no USB details.
    udev_device* usbDevice =
        *kind == DeviceKind::UsbPrinter
            ? device
            : (inSysfs ? udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")
                       : nullptr);
    if (usbDevice != nullptr) {
        identity.usb = UsbDetailsOf(usbDevice, inSysfs);
    }
    identity.access = inSysfs ? AccessOf(identity.devnode) : DeviceAccess{};
    return identity;
}

} // namespace zarvo::devices
