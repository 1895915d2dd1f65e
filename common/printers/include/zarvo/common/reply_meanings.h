// reply_meanings.h - the names of the reply byte values 0 to 28.
//
// The table mixes the ASCII control-character names with the printer conditions that Zarvo
// printers report through some control bytes (16 "Out of Tickets", 24 "Ticket Jam", ...).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zarvo {

extern const std::array<std::string_view, 29> ReplyMeaningTable;

// The meaning of a reply byte; the empty text for 29 to 255.
std::string_view ReplyMeaning(std::uint8_t value);

} // namespace zarvo
