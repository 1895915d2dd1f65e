// The errno the libraries leave for each libusb failure: the one its users tell apart
// (zarvo.h), never EIO where the system has a number of the same meaning.
#include "usb_errno.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <libusb.h>

namespace zarvo::usb {
namespace {

TEST(UsbErrno, EachLibusbFailureKeepsItsMeaning) {
    const struct {
        int libusbError;
        int errorNumber;
    } cases[] = {
        {LIBUSB_ERROR_IO, EIO},
        {LIBUSB_ERROR_INVALID_PARAM, EINVAL},
        {LIBUSB_ERROR_ACCESS, EACCES},
        {LIBUSB_ERROR_NO_DEVICE, ENODEV},
        {LIBUSB_ERROR_NOT_FOUND, ENODEV},
        {LIBUSB_ERROR_BUSY, EBUSY},
        {LIBUSB_ERROR_TIMEOUT, ETIMEDOUT},
        {LIBUSB_ERROR_OVERFLOW, EOVERFLOW},
        {LIBUSB_ERROR_PIPE, EPIPE},
        {LIBUSB_ERROR_INTERRUPTED, EINTR},
        {LIBUSB_ERROR_NO_MEM, ENOMEM},
        {LIBUSB_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
        {LIBUSB_ERROR_OTHER, EIO},
        {-50, EIO}, // a code of a later libusb
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrnoOf(c.libusbError), c.errorNumber)
            << libusb_error_name(c.libusbError) << " gives "
            << std::strerror(ErrnoOf(c.libusbError));
    }
}

} // namespace
} // namespace zarvo::usb
