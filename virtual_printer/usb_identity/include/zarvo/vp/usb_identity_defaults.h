// usb_identity_defaults.h - what a virtual Zarvo USB printer presents unless told otherwise,
// the same on the emulated bus and as a USB gadget, and the parsing of its ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::vp {

inline constexpr std::uint16_t kDefaultProductId = 0x0101;

// The serial number of the printer at `index` (0, 1, ...): "ZV00123401", "ZV00123402", ...
std::string DefaultSerial(int index);

// "0101", "0x0101", "f5A0" -> the number; nullopt for anything that is not 0..ffff in hex.
std::optional<std::uint16_t> ParseHex16(std::string_view text);

} // namespace zarvo::vp
