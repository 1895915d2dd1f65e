// usb_bus.h - the USB face's emulated bus: a umockdev testbed with virtual Zarvo printers on
// it, each shown in sysfs and /dev/bus/usb as the kernel shows a real one and its node served
// by a UsbdevfsDevice.
//
//   Attach(identity, settings)         puts the next printer on the bus (printer N on bus
//                                      1 + N / 120 as device 2 + N % 120); returns why it
//                                      cannot, or ""
//   Unplug(n)                          printer n is pulled out and leaves the bus: its
//                                      "remove" uevent, then it leaves sysfs
//   Plug(n)                            an unplugged printer n is back at its place (its
//                                      model and paper as they were, the printer driver
//                                      bound) with its "add" uevent; returns why it cannot
//   RootDir()                          the testbed's root, UMOCKDEV_DIR of a program under it
//   Lock()                             guards the printers' state, which umockdev's worker
//                                      thread reaches too; Printer(n) and Device(n) under it
#pragma once

#include "glib_handles.h"
#include "usbdevfs_device.h"
#include "virtual_usb_printer.h"
#include "zarvo/vp/model_options.h"
#include "zarvo/vp/usb_descriptors.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <umockdev.h>
#include <vector>

namespace zarvo::vp {

class UsbBus {
public:
    UsbBus();
    ~UsbBus();
    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    [[nodiscard]] std::string Attach(const UsbIdentity& identity, const ModelSettings& settings);
    void Unplug(std::size_t index);
    [[nodiscard]] std::string Plug(std::size_t index);
    std::string RootDir() const;

    std::size_t Size() const { return printers_.size(); }
    std::mutex& Lock() { return lock_; }
    VirtualUsbPrinter& Printer(std::size_t index) { return *printers_[index].printer; }
    UsbdevfsDevice& Device(std::size_t index) { return *printers_[index].device; }

private:
    struct AttachedPrinter {
        UsbIdentity identity;
        std::unique_ptr<VirtualUsbPrinter> printer;
        std::unique_ptr<UsbdevfsDevice> device;
        std::string syspath;
        std::string devnode;
    };

    // Lays printer `at` out in sysfs and /dev and serves its node with a new device.
    std::string AddDevice(std::size_t at);

    GObjectPtr<UMockdevTestbed> testbed_;
    std::mutex lock_;
    std::vector<AttachedPrinter> printers_;
    // Devices of earlier plugs, which umockdev's worker thread may still reach.
    std::vector<std::unique_ptr<UsbdevfsDevice>> retired_;
};

} // namespace zarvo::vp
