// testbed.h - a machine of the test's own for libudev: a umockdev testbed, in which the
// tests lay out the sysfs devices, udev properties and device files that the device layer
// reads, and emit the kernel's events. The test program runs with umockdev's preload
// (LD_PRELOAD), which sends this process's /sys, /dev and udev queries into the testbed
// while it lives.
#pragma once

#include "zarvo/usb/vendor_filter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <string>
#include <umockdev.h>
#include <utility>
#include <vector>

namespace zarvo::devices::testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The Zarvo vendor id as sysfs writes it, for the idVendor of a printer.
inline std::string ZarvoVendorText() {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", usb::kZarvoVendorId);
    return text;
}

class Testbed {
public:
    Testbed() : bed_(umockdev_testbed_new()) {}
    ~Testbed() { g_object_unref(bed_); }
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    std::string Root() const {
        gchar* root = umockdev_testbed_get_root_dir(bed_);
        std::string text = root;
        g_free(root);
        return text;
    }

    // A device with sysfs attributes and udev properties; returns its sysfs path.
    std::string Add(const std::string& subsystem, const std::string& name,
                    const std::string& parent, const Fields& attributes, const Fields& properties) {
        std::vector<gchar*> attributeList = Terminated(attributes);
        std::vector<gchar*> propertyList = Terminated(properties);
        gchar* added = umockdev_testbed_add_devicev(bed_, subsystem.c_str(), name.c_str(),
                                                    parent.empty() ? nullptr : parent.c_str(),
                                                    attributeList.data(), propertyList.data());
        std::string syspath = added != nullptr ? added : "";
        g_free(added);
        return syspath;
    }

    // A USB device as the kernel shows it: ids, strings, bus and device number, usbfs node.
    std::string AddUsbDevice(const std::string& name, const std::string& vendor,
                             const std::string& product, const std::string& productName,
                             const std::string& serial, int bus, int device) {
        char node[32];
        std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", bus, device);
        Fields attributes = {{"idVendor", vendor + "\n"},
                             {"idProduct", product + "\n"},
                             {"busnum", std::to_string(bus) + "\n"},
                             {"devnum", std::to_string(device) + "\n"},
                             {"dev", "189:" + std::to_string((bus - 1) * 128 + device - 1)}};
        if (!productName.empty()) {
            attributes.push_back({"product", productName + "\n"});
        }
        if (!serial.empty()) {
            attributes.push_back({"serial", serial + "\n"});
        }
        return Add("usb", name, {}, attributes,
                   {{"DEVTYPE", "usb_device"},
                    {"DEVNAME", node},
                    {"PRODUCT", vendor + "/" + product + "/100"},
                    {"BUSNUM", std::to_string(1000 + bus).substr(1)},
                    {"DEVNUM", std::to_string(1000 + device).substr(1)}});
    }

    // A character device below parent (none: a top-level one), named by devname in /dev,
    // with udev's links.
    std::string AddNode(const std::string& subsystem, const std::string& name,
                        const std::string& parent, const std::string& devname,
                        const std::string& majorMinor, const std::vector<std::string>& links = {},
                        Fields attributes = {}) {
        attributes.push_back({"dev", majorMinor});
        Fields properties = {{"DEVNAME", devname},
                             {"MAJOR", majorMinor.substr(0, majorMinor.find(':'))},
                             {"MINOR", majorMinor.substr(majorMinor.find(':') + 1)}};
        std::string joined;
        for (const std::string& link : links) {
            joined += (joined.empty() ? "" : " ") + link;
        }
        if (!joined.empty()) {
            properties.push_back({"DEVLINKS", joined});
        }
        return Add(subsystem, name, parent, attributes, properties);
    }

    // A device file at path (as the program sees it) inside the testbed: a plain file, so
    // stat() and access() find it.
    void MakeFile(const std::string& path) {
        const std::filesystem::path inside = Root() + path;
        std::filesystem::create_directories(inside.parent_path());
        std::ofstream{inside};
    }

    // A symbolic link at path leading to target, inside the testbed.
    void MakeLink(const std::string& path, const std::string& target) {
        const std::filesystem::path inside = Root() + path;
        std::filesystem::create_directories(inside.parent_path());
        std::filesystem::create_symlink(target, inside);
    }

    // A device file at devnode whose ioctl calls go to handler (the test plays the driver).
    void AttachIoctl(const std::string& devnode, UMockdevIoctlBase* handler) {
        MakeFile(devnode);
        GError* failure = nullptr;
        if (!umockdev_testbed_attach_ioctl(bed_, devnode.c_str(), handler, &failure)) {
            std::fprintf(stderr, "cannot serve %s: %s\n", devnode.c_str(), failure->message);
            std::abort();
        }
    }

    void Uevent(const std::string& syspath, const char* action) {
        umockdev_testbed_uevent(bed_, syspath.c_str(), action);
    }

    // The device unplugged: its remove event, then it leaves sysfs, as the kernel does it.
    void Unplug(const std::string& syspath) {
        Uevent(syspath, "remove");
        umockdev_testbed_remove_device(bed_, syspath.c_str());
    }

private:
    static std::vector<gchar*> Terminated(const Fields& fields) {
        std::vector<gchar*> list;
        for (const auto& [key, value] : fields) {
            list.push_back(const_cast<gchar*>(key.c_str()));
            list.push_back(const_cast<gchar*>(value.c_str()));
        }
        list.push_back(nullptr);
        return list;
    }

    UMockdevTestbed* bed_;
};

} // namespace zarvo::devices::testing
