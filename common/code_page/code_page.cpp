/*
 * Turns text into bytes one character at a time: UTF-8 is first cut into code points, and both
 * public functions then share one step that looks up the code and appends a byte or "?". Each
 * character, or each undecodable byte, yields exactly one byte, so the output never outgrows the
 * input and one reserve is enough. No state outlives a call.
 */
#include "zarvo/common/code_page.h"

#include <array>
#include <cstdint>

namespace zarvo {

namespace {

// The characters Windows-1252 puts at 0x80..0x9F; 0 where it leaves the code unused.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives -1 for a character with no code. Values up to 0xFF return before the table is searched, so
// U+0080 and the euro sign both end up as 0x80. A table hit is its index plus 0x80: U+2122 stands
// at index 25 and becomes 0x99.
int CodeOf(char32_t c) {
    if (c <= 0xFF) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

void Append(EncodedBytes& out, char32_t c) {
    const int code = CodeOf(c);
    out.bytes.push_back(code < 0 ? '?' : static_cast<char>(code));
    out.replaced = out.replaced || code < 0;
}

// Lies above 0x10FFFF, the largest point the decoder returns, so it cannot be mistaken for a
// decoded character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The code point of the UTF-8 sequence at text[at], advancing at past it; kNoCharacter for
// a byte that starts no valid sequence (an overlong form, a surrogate, a cut sequence), and
// then only that byte is passed.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    const int trailing = lead >= 0xF0 && lead <= 0xF4   ? 3
                         : lead >= 0xE0 && lead <= 0xEF ? 2
                         : lead >= 0xC2 && lead <= 0xDF ? 1
                                                        : 0;
    if (trailing == 0 || at + static_cast<std::size_t>(trailing) > text.size()) {
        return kNoCharacter;
    }
    // Keeps the payload bits of the lead byte: E2 82 AC starts with 2, grows to 0x82, then to
    // 0x20AC.
    char32_t point = lead & (0x3F >> trailing);
    for (int i = 0; i < trailing; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            return kNoCharacter;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Indexed by the count of trailing bytes; E0 80 80 decodes to 0, below 0x800, and is refused
    // as overlong.
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (point < smallest[trailing] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return kNoCharacter;
    }
    // Moved only on success, so after a failure the next call starts at the byte behind the lead:
    // a text ending in E2 82 gives two "?".
    at += static_cast<std::size_t>(trailing);
    return point;
}

} // namespace

EncodedBytes ToWindows1252(std::u32string_view codePoints) {
    EncodedBytes out;
    out.bytes.reserve(codePoints.size());
    for (const char32_t point : codePoints) {
        Append(out, point);
    }
    return out;
}

EncodedBytes Utf8ToWindows1252(std::string_view utf8) {
    EncodedBytes out;
    out.bytes.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t point = NextCodePoint(utf8, at);
        if (point == kNoCharacter) {
            out.bytes.push_back('?');
            out.replaced = true;
        } else {
            Append(out, point);
        }
    }
    return out;
}

} // namespace zarvo
