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

UsbBus::~UsbBus() {
    // The testbed goes first: its worker thread may still report a closed node to a device.
    testbed_.reset();
}

std::string UsbBus::RootDir() const {
    return GText(umockdev_testbed_get_root_dir(testbed_.get())).get();
}

std::string UsbBus::Attach(const UsbIdentity& identity, const ModelSettings& settings) {
    const int index = static_cast<int>(printers_.size());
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
    auto attributeList = Terminated(attributes);
    auto propertyList = Terminated(properties);
    const GText added(umockdev_testbed_add_devicev(testbed_.get(), "usb", name.c_str(), nullptr,
                                                   attributeList.data(), propertyList.data()));
    if (added == nullptr) {
        return "cannot add the USB device " + name;
    }
    const std::string syspath = added.get();
    std::vector<std::uint8_t> descriptors = DeviceDescriptor(identity);
    const std::vector<std::uint8_t> config = ConfigurationDescriptor(identity);
    descriptors.insert(descriptors.end(), config.begin(), config.end());
    umockdev_testbed_set_attribute_binary(testbed_.get(), syspath.c_str(), "descriptors",
                                          descriptors.data(),
                                          static_cast<gint>(descriptors.size()));

    // The printer interface as the kernel lists it under its device, bound to its driver
    // (see UsbdevfsDevice). Plain files: udev's device list holds devices, not interfaces.
    const std::string sysRoot = RootDir();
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
    const std::string interfaceLink = sysRoot + "/sys/bus/usb/devices/" + interfaceName;
    if (symlink((std::string("../../../devices/") + name + "/" + interfaceName).c_str(),
                interfaceLink.c_str()) != 0 &&
        errno != EEXIST) {
        return "cannot link " + interfaceLink + ": " + std::strerror(errno);
    }

    AttachedPrinter attached;
    attached.syspath = syspath;
    attached.printer = std::make_unique<VirtualUsbPrinter>(identity);
    settings.ApplyTo(attached.printer->Model());
    attached.device = std::make_unique<UsbdevfsDevice>(*attached.printer, lock_);
    attached.device->ShowDriverAt(interfaceDir, sysRoot + "/sys/bus/usb/drivers");
    if (std::string why = attached.device->Attach(testbed_.get(), devnode, sysRoot + devnode);
        !why.empty()) {
        return why;
    }
    printers_.push_back(std::move(attached));
    return {};
}

void UsbBus::Unplug(std::size_t index) {
    AttachedPrinter& attached = printers_[index];
    bool wasPlugged;
    {
        std::lock_guard guard(lock_);
        wasPlugged = attached.device->Plugged();
        attached.device->Unplug();
    }
    // Outside the lock: the testbed may wait for its worker thread, which takes it.
    if (wasPlugged) {
        umockdev_testbed_uevent(testbed_.get(), attached.syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed_.get(), attached.syspath.c_str());
    }
}

} // namespace zarvo::vp
