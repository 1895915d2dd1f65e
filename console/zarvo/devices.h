// devices.h - where zarvo's commands reach printers, so that its logic runs on doubles.
//
//   Devices::Access(printer, line)  the printer, not yet open: a port through the port layer,
//                                   USB through libzarvo.so
//   Devices::NewPort()              a port of the port layer, for the line search
//   Devices::OpenEvents(reason, which) the kernel's device events (device_events.h), null
//                                   without them
//   Devices::Now()                  the time reports carry
//   Devices::KeepUsbScans()         from now on, one USB enumeration serves every question
//                                   until UsbBusChanged() (a watch that has device events)
//   SystemDevices                   this machine's ports and USB library
//
// A command writes its result to Streams::out and its reasons to Streams::err.
#pragma once

#include "printer_access.h"
#include "usb_access.h"
#include "zarvo/devices/device_events.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/ports/port.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace zarvo::cli {

struct Streams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

class Devices {
public:
    virtual ~Devices() = default;
    virtual std::unique_ptr<PrinterAccess> Access(const PrinterName& printer,
                                                  const LineSettings& line) = 0;
    virtual std::unique_ptr<ports::Port> NewPort() = 0;
    virtual std::unique_ptr<devices::DeviceEvents> OpenEvents(std::error_code& reason,
                                                              devices::EventDevices which) {
        return devices::OpenDeviceEvents(reason, usb::VendorFilterFromEnvironment(),
                                         devices::EarlierDevices::Listed, which);
    }
    virtual std::chrono::system_clock::time_point Now() { return std::chrono::system_clock::now(); }
    virtual void KeepUsbScans() {}
    virtual void UsbBusChanged() {}
};

class SystemDevices final : public Devices {
public:
    std::unique_ptr<PrinterAccess> Access(const PrinterName& printer,
                                          const LineSettings& line) override;
    std::unique_ptr<ports::Port> NewPort() override { return ports::CreateSystemPort(); }
    void KeepUsbScans() override { usb_.KeepScans(); }
    void UsbBusChanged() override { usb_.BusChanged(); }

private:
    UsbSession usb_;
};

} // namespace zarvo::cli
