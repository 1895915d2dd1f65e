// usb_plug_line.h - the line a USB tool shows when a Zarvo printer is plugged in or unplugged
// while it runs (the event of zarvo/devices/device_events.h):
//
//   UsbPlugLine(event, listHint)
//     "USB printer ZV00123401 plugged in; Scan for Printers lists it" (listHint: what in the
//     tool lists it), "USB printer ZV00123401 unplugged"; a printer without a serial-number
//     string is named by its place, "USB printer on bus 2 device 5". Empty for an event
//     that is no USB printer's.
#pragma once

#include "zarvo/devices/device_events.h"

#include <string>
#include <string_view>

namespace zarvo {

std::string UsbPlugLine(const devices::DeviceEvent& event, std::string_view listHint);

} // namespace zarvo
