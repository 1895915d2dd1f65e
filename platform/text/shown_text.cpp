#include "zarvo/text/shown_text.h"

#include <cstdint>

namespace zarvo::text {
namespace {

void Escape(std::string& shown, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    shown += "\\x";
    shown += kDigits[byte >> 4];
    shown += kDigits[byte & 0xf];
}

// The length of the UTF-8 sequence of a character from U+00A0 on that starts at text[at],
// or 0 when none starts there (a C1 control, a stray or overlong byte, a cut sequence).
std::size_t ShownSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    const std::size_t length = lead >= 0xf0 && lead <= 0xf4   ? 4
                               : lead >= 0xe0                 ? (lead < 0xf0 ? 3 : 0)
                               : lead >= 0xc2 && lead <= 0xdf ? 2
                                                              : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    const std::uint8_t second = byte(at + 1);
    if ((lead == 0xc2 && second < 0xa0) ||  // U+0080..U+009F, the C1 controls
        (lead == 0xe0 && second < 0xa0) ||  // overlong
        (lead == 0xed && second >= 0xa0) || // UTF-16 surrogates
        (lead == 0xf0 && second < 0x90) ||  // overlong
        (lead == 0xf4 && second >= 0x90)) { // beyond U+10FFFF
        return 0;
    }
    return length;
}

} // namespace

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte == '\\') {
            shown += "\\\\";
            ++at;
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = byte >= 0x80 ? ShownSequence(text, at) : 0) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            Escape(shown, byte);
            ++at;
        }
    }
    return shown;
}

} // namespace zarvo::text
