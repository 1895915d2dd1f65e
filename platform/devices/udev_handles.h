// udev_handles.h - libudev's objects held by C++ scopes, and the one question every caller
// asks of a device: the identity the kit gives it. Private to the device layer.
//
//   UdevPtr, UdevDevicePtr, UdevEnumeratePtr, UdevMonitorPtr  unique owners (unref at end)
//   IdentityOf(device, filter, inSysfs)  the identity of a device of a kind the kit lists,
//       nothing for any other; inSysfs is false for a device the kernel has taken away (a
//       remove event), whose attributes cannot be read any more and are not asked for
//   ListWith(udev, filter)               the devices of device_list.h through that handle
#pragma once

#include "zarvo/devices/device_list.h"

#include <libudev.h>
#include <memory>
#include <optional>

namespace zarvo::devices {

template <typename T, T* (*Unref)(T*)> struct UdevUnref {
    void operator()(T* object) const { Unref(object); }
};

using UdevPtr = std::unique_ptr<udev, UdevUnref<udev, udev_unref>>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevUnref<udev_device, udev_device_unref>>;
using UdevEnumeratePtr =
    std::unique_ptr<udev_enumerate, UdevUnref<udev_enumerate, udev_enumerate_unref>>;
using UdevMonitorPtr = std::unique_ptr<udev_monitor, UdevUnref<udev_monitor, udev_monitor_unref>>;

std::optional<DeviceIdentity> IdentityOf(udev_device* device, const usb::VendorFilter& filter,
                                         bool inSysfs);
DeviceList ListWith(udev* context, const usb::VendorFilter& filter);

} // namespace zarvo::devices
