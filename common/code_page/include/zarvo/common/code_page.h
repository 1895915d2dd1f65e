// code_page.h - text to printer bytes in the kit's single-byte code page, Windows-1252.
//
//   ToWindows1252(codePoints)  each character to its byte
//   Utf8ToWindows1252(utf8)    the same for UTF-8 text; a byte that starts no valid UTF-8
//                              sequence has no character and becomes "?" too
//   kNoCodeMessage             the line a tool shows once for a text with a "?" so made
//
// Every tool turns typed text into printer bytes here, so the same text reaches every printer
// as the same bytes:
//   - ASCII and U+00A0..U+00FF become their own value;
//   - the 27 characters that Windows-1252 places at 0x80..0x9F (euro sign, typographic
//     quotes, dashes, ...) become their code there;
//   - a character U+0080..U+009F, as made from a byte value, goes out as that very byte, so
//     any byte 0..255 can be sent;
//   - every other character has no code and becomes "?"; the result says so.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

struct EncodedBytes {
    std::string bytes;
    bool replaced = false; // true when a character had no code and went out as "?"
};

EncodedBytes ToWindows1252(std::u32string_view codePoints);
EncodedBytes Utf8ToWindows1252(std::string_view utf8);

inline constexpr char kNoCodeMessage[] =
    "Characters with no code in the Windows-1252 code page were sent as \"?\"";

} // namespace zarvo
