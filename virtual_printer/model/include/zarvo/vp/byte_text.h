// byte_text.h - bytes and numbers as the virtual printer's command lines and summaries write
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::vp {

// Hex pairs, with optional blanks, colons or commas between them: "06419C", "06 41 9c".
// nullopt for any other character or an odd number of digits.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// "06419c": two lowercase hexadecimal digits a byte, nothing between.
std::string HexText(std::span<const std::uint8_t> bytes);

// A whole decimal number from low to high ("250"); nullopt for anything else ("", "+5", "2x",
// one out of range).
std::optional<int> ParseDecimal(std::string_view text, int low, int high);

// "virtual printer received N byte(s): <the first 160, printable ones as they are, others
// as \xNN>..." without a line end.
std::string ReceivedSummary(std::span<const std::uint8_t> received);

} // namespace zarvo::vp
