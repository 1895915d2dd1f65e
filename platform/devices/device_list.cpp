// The devices the kit can reach, from one walk of udev's list.
#include "udev_handles.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace zarvo::devices {

namespace {
constexpr std::string_view kVirtualTtys = "/devices/virtual/tty/";
} // namespace

DeviceList ListWith(udev* context, const usb::VendorFilter& filter) {
    DeviceList list;
    UdevEnumeratePtr walk(udev_enumerate_new(context));
    if (walk == nullptr) {
        list.reason = {errno != 0 ? errno : ENOMEM, std::generic_category()};
        return list;
    }
    for (const char* subsystem : {"tty", "usb", "usbmisc", "lp"}) {
        udev_enumerate_add_match_subsystem(walk.get(), subsystem);
    }
    if (const int failed = udev_enumerate_scan_devices(walk.get()); failed < 0) {
        list.reason = {-failed, std::generic_category()};
        return list;
    }
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(walk.get())) {
        const char* syspath = udev_list_entry_get_name(entry);
        // The virtual ttys (the consoles and their kind, some seventy on any machine) are no
        // port: told by their path alone, each is passed over without a second walk of sysfs.
        if (std::string_view(syspath).find(kVirtualTtys) != std::string_view::npos) {
            continue;
        }
        UdevDevicePtr device(udev_device_new_from_syspath(context, syspath));
        if (device == nullptr) {
            continue; // gone since the walk
        }
        if (auto identity = IdentityOf(device.get(), filter, true)) {
            list.devices.push_back(std::move(*identity));
        }
    }
    std::sort(list.devices.begin(), list.devices.end(),
              [](const DeviceIdentity& a, const DeviceIdentity& b) {
                  return a.kind != b.kind ? a.kind < b.kind : NaturalLess(a.devnode, b.devnode);
              });
    return list;
}

DeviceList ListDevices(const usb::VendorFilter& filter) {
    UdevPtr context(udev_new());
    if (context == nullptr) {
        return {{}, {errno != 0 ? errno : ENOMEM, std::generic_category()}};
    }
    return ListWith(context.get(), filter);
}

} // namespace zarvo::devices
