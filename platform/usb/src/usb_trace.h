// usb_trace.h - the USB core's trace on standard error, for ZARVO_DEBUG=1.
//
// The libraries print nothing unless the user asks: with ZARVO_DEBUG=1 in the environment
// (read when a scan or Get_Handle starts the core) each open, close, transfer and control
// request is traced with its result, and libusb's own log runs at its debug level. Lines start
// with "zarvo usb: ".
#pragma once

#include <string>

namespace zarvo::usb {

class UsbTrace {
public:
    // Reads ZARVO_DEBUG again.
    void Refresh();
    bool On() const { return on_; }
    // One line, printf-style, when the trace is on. errno is kept as it was.
    void Line(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    bool on_ = false;
};

// A libusb result as the trace shows it: the count for a success, or libusb's error name and
// text ("LIBUSB_ERROR_TIMEOUT: Operation timed out").
std::string ResultText(int libusbResult);

} // namespace zarvo::usb
