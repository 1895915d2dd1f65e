// vendor_filter.h - which USB devices count as Zarvo printers: the Zarvo vendor id, or the
// vendor ZARVO_USB_VENDOR names. Shared by the USB libraries, the USB failure lines of the
// tools and the virtual printer, which presents the same vendor id. Not installed.
#pragma once

#include "zarvo/protocol.h"

#include <cstdint>
#include <optional>

namespace zarvo::usb {

// The public header's vendor id as the type USB descriptors carry; the virtual printer
// presents the same value.
inline constexpr std::uint16_t kZarvoVendorId = ZARVO_VENDOR_ID;

// Which devices are listed: the Zarvo vendor id, another one, or every vendor.
struct VendorFilter {
    bool anyVendor = false;
    std::uint16_t vendorId = kZarvoVendorId;

    bool Matches(std::uint16_t vendor) const { return anyVendor || vendor == vendorId; }
};

// The value of ZARVO_USB_VENDOR: null or empty gives the Zarvo vendor id; "any" (any case)
// every vendor; a hexadecimal number 0..ffff with or without "0x" that vendor. Anything else
// is nullopt, and the caller keeps the Zarvo vendor id.
std::optional<VendorFilter> ParseVendorFilter(const char* text);
VendorFilter VendorFilterFromEnvironment();

} // namespace zarvo::usb
