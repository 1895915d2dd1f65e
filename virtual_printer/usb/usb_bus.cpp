#include "usb_bus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace zarvo::vp {
namespace {

// Printers per emulated bus: a bus has device addresses 1..127, the root hub takes one.
constexpr int kPrintersPerBus = 120;

using Fields = std::vector<std::pair<std::string, std::string>>;

// The name, value, name, value, ... list umockdev takes, ending in null.
std::vector<gchar*> Terminated(const Fields& fields) {
    // The list borrows the text of fields, which must outlive it unchanged; the const_cast only
    // fits the library's parameter type.
    std::vector<gchar*> out;
    for (const auto& [name, value] : fields) {
        out.push_back(const_cast<gchar*>(name.c_str()));
        out.push_back(const_cast<gchar*>(value.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

UsbBus::UsbBus() : testbed_(umockdev_testbed_new()) {}

// Left to the order of the members, testbed_ would be destroyed last, because it is declared
// first.
UsbBus::~UsbBus() {
    // The testbed goes first: its worker thread may still report a closed node to a device.
    testbed_.reset();
}

std::string UsbBus::RootDir() const {
    // The library hands over an allocated string; the temporary GText frees it once the returned
    // std::string has its copy.
    return GText(umockdev_testbed_get_root_dir(testbed_.get())).get();
}

std::string UsbBus::Attach(const UsbIdentity& identity, const ModelSettings& settings) {
    AttachedPrinter attached;
    attached.identity = identity;
    attached.printer = std::make_unique<VirtualUsbPrinter>(identity);
    settings.ApplyTo(attached.printer->Model());
    printers_.push_back(std::move(attached));
    if (std::string why = AddDevice(printers_.size() - 1); !why.empty()) {
        printers_.pop_back();
        return why;
    }
    return {};
}

std::string UsbBus::AddDevice(std::size_t at) {
    AttachedPrinter& attached = printers_[at];
    const UsbIdentity& identity = attached.identity;
    const int index = static_cast<int>(at);
    const int bus = 1 + index / kPrintersPerBus;
    const int devnum = 2 + index % kPrintersPerBus;
    char vendor[8], product[8], busText[8], devnumText[8];
    std::snprintf(vendor, sizeof vendor, "%04x", identity.vendorId);
    std::snprintf(product, sizeof product, "%04x", identity.productId);
    std::snprintf(busText, sizeof busText, "%03d", bus % 1000);
    std::snprintf(devnumText, sizeof devnumText, "%03d", devnum % 1000);
    const std::string name = std::to_string(bus) + "-" + std::to_string(devnum - 1);
    const std::string devnode = std::string("/dev/bus/usb/") + busText + "/" + devnumText;
    // Attribute files end in a line end, as in sysfs; udev properties do not.
    const Fields attributes = {
        {"busnum", std::to_string(bus) + "\n"},
        {"devnum", std::to_string(devnum) + "\n"},
        {"speed", "480\n"},
        {"idVendor", std::string(vendor) + "\n"},
        {"idProduct", std::string(product) + "\n"},
        {"bcdDevice", "0100\n"},
        {"bConfigurationValue", "1\n"},
        {"bNumConfigurations", "1\n"},
        {"bDeviceClass", "00\n"},
        {"manufacturer", identity.manufacturer + "\n"},
        {"product", identity.product + "\n"},
        {"serial", identity.serial + "\n"},
    };
    const Fields properties = {
        {"DEVNAME", devnode},
        {"DEVTYPE", "usb_device"},
        {"BUSNUM", busText},
        {"DEVNUM", devnumText},
        {"PRODUCT", std::string(vendor) + "/" + product + "/100"},
        {"MAJOR", "189"},
        {"MINOR", std::to_string((bus - 1) * 128 + devnum - 1)},
    };
    // Everything a program reads of the device is laid out before umockdev adds it, for the
    // testbed sends the device's "add" uevent as it adds it (under the preload, where the face
    // runs): a program told of it finds the descriptors, the interface and the served node.
    const std::string syspath = "/sys/devices/" + name;
    const std::string sysRoot = RootDir();
    std::vector<std::uint8_t> descriptors = DeviceDescriptor(identity);
    const std::vector<std::uint8_t> config = ConfigurationDescriptor(identity);
    descriptors.insert(descriptors.end(), config.begin(), config.end());
    g_mkdir_with_parents((sysRoot + syspath).c_str(), 0755);
    if (!g_file_set_contents((sysRoot + syspath + "/descriptors").c_str(),
                             reinterpret_cast<const gchar*>(descriptors.data()),
                             static_cast<gssize>(descriptors.size()), nullptr)) {
        return "cannot write the descriptors of the USB device " + name;
    }

    // The printer interface as the kernel lists it under its device, bound to its driver
    // (see UsbdevfsDevice). Plain files: udev's device list holds devices, not interfaces.
    const std::string interfaceName = name + ":1.0";
    const std::string interfaceDir = sysRoot + syspath + "/" + interfaceName;
    const Fields interfaceFiles = {
        {"bInterfaceNumber", "00\n"},
        {"bAlternateSetting", " 0\n"},
        {"bNumEndpoints", "02\n"},
        {"bInterfaceClass", "07\n"},
        {"bInterfaceSubClass", "01\n"},
        {"bInterfaceProtocol", "02\n"},
        {"uevent", "DEVTYPE=usb_interface\nPRODUCT=" + std::string(vendor) + "/" + product +
                       "/100\nINTERFACE=7/1/2\n"},
    };
    g_mkdir_with_parents(interfaceDir.c_str(), 0755);
    for (const auto& [file, text] : interfaceFiles) {
        g_file_set_contents((interfaceDir + "/" + file).c_str(), text.c_str(),
                            static_cast<gssize>(text.size()), nullptr);
    }
    const std::string busDevices = sysRoot + "/sys/bus/usb/devices";
    g_mkdir_with_parents(busDevices.c_str(), 0755);
    const std::string interfaceLink = busDevices + "/" + interfaceName;
    if (symlink((std::string("../../../devices/") + name + "/" + interfaceName).c_str(),
                interfaceLink.c_str()) != 0 &&
        errno != EEXIST) {
        return "cannot link " + interfaceLink + ": " + std::strerror(errno);
    }

    auto device = std::make_unique<UsbdevfsDevice>(*attached.printer, lock_);
    device->ShowDriverAt(interfaceDir, sysRoot + "/sys/bus/usb/drivers");
    if (std::string why = device->Attach(testbed_.get(), devnode, sysRoot + devnode);
        !why.empty()) {
        return why;
    }
    auto attributeList = Terminated(attributes);
    auto propertyList = Terminated(properties);
    const GText added(umockdev_testbed_add_devicev(testbed_.get(), "usb", name.c_str(), nullptr,
                                                   attributeList.data(), propertyList.data()));
    if (added == nullptr || syspath != added.get()) {
        return "cannot add the USB device " + name;
    }
    std::lock_guard guard(lock_);
    if (attached.device != nullptr) {
        retired_.push_back(std::move(attached.device));
    }
    attached.device = std::move(device);
    attached.syspath = syspath;
    attached.devnode = devnode;
    return {};
}

// The index is not checked here and must be below Size().
void UsbBus::Unplug(std::size_t index) {
    AttachedPrinter& attached = printers_[index];
    bool wasPlugged;
    {
        // Plugged() is read and the state changed under one lock, so a repeated or simultaneous
        // Unplug of the same printer does not take it off the testbed twice.
        std::lock_guard guard(lock_);
        wasPlugged = attached.device->Plugged();
        attached.device->Unplug();
    }
    // Outside the lock: the testbed may wait for its worker thread, which takes it.
    if (wasPlugged) {
        // The event goes out while the device is still in sysfs, so a listener can look it up;
        // only then is it removed.
        umockdev_testbed_uevent(testbed_.get(), attached.syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed_.get(), attached.syspath.c_str());
    }
}

std::string UsbBus::Plug(std::size_t index) {
    AttachedPrinter& attached = printers_[index];
    {
        std::lock_guard guard(lock_);
        if (attached.device->Plugged()) {
            return {};
        }
        // Plugged in again, the printer driver takes the interface, as on a new device.
        VirtualUsbPrinter& printer = *attached.printer;
        if (printer.Driver() == InterfaceDriver::Program) {
            printer.Release();
        }
        printer.ConnectDriver();
    }
    // The node's old handler goes; the old device stays (a client may still reach it) and
    // answers ENODEV as before.
    umockdev_testbed_detach_ioctl(testbed_.get(), attached.devnode.c_str(), nullptr);
    return AddDevice(index); // with its "add" uevent
}

} // namespace zarvo::vp
