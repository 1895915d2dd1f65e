// usb_help.h - what the --help of the USB tools says of the variables they read.
#pragma once

namespace zarvo {

inline constexpr char kUsbEnvironment[] =
    "  ZARVO_USB_VENDOR  the printers' USB vendor id in hex, or any (default: Zarvo's)\n"
    "  ZARVO_DEBUG=1     trace every USB call on standard error\n"
    "  LD_LIBRARY_PATH   folders searched first for the USB library\n";

} // namespace zarvo
