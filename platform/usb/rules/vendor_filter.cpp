/*
 * Turns the text of an environment variable into the filter that decides which vendor ids are
 * listed. The variable is read afresh on each call, and text the parser rejects falls back to the
 * default filter.
 */
#include "zarvo/usb/vendor_filter.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace zarvo::usb {

std::optional<VendorFilter> ParseVendorFilter(const char* text) {
    if (text == nullptr || *text == '\0') {
        return VendorFilter{};
    }
    std::string_view value(text);
    if (value.size() == 3 && std::tolower(static_cast<unsigned char>(value[0])) == 'a' &&
        std::tolower(static_cast<unsigned char>(value[1])) == 'n' &&
        std::tolower(static_cast<unsigned char>(value[2])) == 'y') {
        return VendorFilter{true, 0};
    }
    // A bare "0x" is too short to lose its prefix, so it fails below at the letter x.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.remove_prefix(2);
    }
    if (value.empty() || value.size() > 4) {
        return std::nullopt;
    }
    unsigned vendor = 0;
    for (char c : value) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        // "04b8" builds 0, 4, 75, 1208 (0x4b8); the four-digit limit above keeps the result within
        // 16 bits.
        vendor = vendor * 16 + static_cast<unsigned>(digit);
    }
    return VendorFilter{false, static_cast<std::uint16_t>(vendor)};
}

VendorFilter VendorFilterFromEnvironment() {
    return ParseVendorFilter(std::getenv("ZARVO_USB_VENDOR")).value_or(VendorFilter{});
}

} // namespace zarvo::usb
