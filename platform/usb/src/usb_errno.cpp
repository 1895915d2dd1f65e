/*
 * Maps a libusb error code to the errno value of the closest meaning, with one switch and no
 * state. It only returns the value; putting it into errno is left to the caller.
 */
#include "usb_errno.h"

#include <cerrno>
#include <libusb.h>

namespace zarvo::usb {

int ErrnoOf(int libusbError) {
    switch (libusbError) {
    case LIBUSB_ERROR_INVALID_PARAM:
        return EINVAL;
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND: // the interface or device is no longer there
        return ENODEV;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return EOVERFLOW;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED:
        return EINTR;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    // Zero and positive results land here too, so pass only the code of a failed call.
    default:
        return EIO;
    }
}

} // namespace zarvo::usb
