#include "zarvo/vp/usb_identity_defaults.h"

#include <charconv>

namespace zarvo::vp {

std::string DefaultSerial(int index) {
    std::string digits = std::to_string(123401 + index);
    return "ZV" + std::string(8 - digits.size(), '0') + digits;
}

std::optional<std::uint16_t> ParseHex16(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    unsigned value = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() ||
        value > 0xffff) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace zarvo::vp
