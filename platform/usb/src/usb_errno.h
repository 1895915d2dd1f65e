// usb_errno.h - the errno a failed libusb call leaves behind in the libraries.
//
// Each libusb error code has the errno of the same meaning (LIBUSB_ERROR_NO_DEVICE and
// LIBUSB_ERROR_NOT_FOUND: ENODEV, the printer is gone; LIBUSB_ERROR_OVERFLOW: EOVERFLOW, ...);
// only LIBUSB_ERROR_IO, LIBUSB_ERROR_OTHER and codes libusb may add later give EIO.
#pragma once

namespace zarvo::usb {

int ErrnoOf(int libusbError);

} // namespace zarvo::usb
