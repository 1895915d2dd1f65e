/*
 * Writes trace lines to standard error while the switch read from the environment is on, and words
 * libusb results for them. Refresh sets that switch; until its first call Line prints nothing.
 */
#include "usb_trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libusb.h>

namespace zarvo::usb {

void UsbTrace::Refresh() {
    const char* value = std::getenv("ZARVO_DEBUG");
    on_ = value != nullptr && std::strcmp(value, "1") == 0;
}

void UsbTrace::Line(const char* format, ...) const {
    if (!on_) {
        return;
    }
    // Formatting and printing may change errno, which the caller may still have to report.
    const int saved = errno;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 511 characters is cut off.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "zarvo usb: %s\n", text);
    errno = saved;
}

std::string ResultText(int libusbResult) {
    if (libusbResult >= 0) {
        return std::to_string(libusbResult);
    }
    return std::string(libusb_error_name(libusbResult)) + ": " + libusb_strerror(libusbResult);
}

} // namespace zarvo::usb
