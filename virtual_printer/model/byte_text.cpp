#include "zarvo/vp/byte_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace zarvo::vp {

std::optional<int> ParseDecimal(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "2x"; a number too large for int shows up in failure instead.
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == ',') {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        digits.push_back(c);
    }
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    // Text without digits gives an empty vector, not nullopt; an empty reply depends on that
    // difference.
    return bytes;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

std::string ReceivedSummary(std::span<const std::uint8_t> received) {
    constexpr std::size_t kShown = 160;
    std::string summary = "virtual printer received " + std::to_string(received.size()) +
                          " byte(s)" + (received.empty() ? "" : ": ");
    for (std::size_t i = 0; i < received.size() && i < kShown; ++i) {
        const std::uint8_t byte = received[i];
        // The backslash is escaped as well (\x5c), so a "\x0a" in the summary can only mean the
        // byte 0x0A.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            summary.push_back(static_cast<char>(byte));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            summary += escaped;
        }
    }
    if (received.size() > kShown) {
        summary += "...";
    }
    return summary;
}

} // namespace zarvo::vp
