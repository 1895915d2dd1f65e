// Text from outside as the kit shows it (device strings, by-id names, port map lines) and as
// it sends it (typed text to Windows-1252): shown text holds no control character and reads
// back to the string it shows; typed UTF-8 goes out as its characters do, each byte of no
// valid sequence as "?".
//
// Input: the text.
#include "fuzz_check.h"
#include "zarvo/common/code_page.h"
#include "zarvo/text/shown_text.h"

#include <optional>
#include <string>

using zarvo::fuzz::Check;

namespace {

// The character of a valid UTF-8 sequence at text[at] (shortest form, no surrogate, at most
// U+10FFFF) and its length; nothing when none starts there.
std::optional<std::pair<char32_t, std::size_t>> Utf8At(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xc0 && lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    if ((lead >= 0x80 && lead < 0xc0) || lead > 0xf7 || at + length > text.size()) {
        return std::nullopt;
    }
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return std::nullopt;
        }
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000)) {
        return std::nullopt;
    }
    return std::pair{code, length};
}

// ShownText's escapes undone: \\ and \xHH.
std::optional<std::string> Unescaped(std::string_view shown) {
    std::string text;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\\') {
            text += shown[at];
        } else if (at + 1 < shown.size() && shown[at + 1] == '\\') {
            text += '\\';
            ++at;
        } else if (at + 3 < shown.size() && shown[at + 1] == 'x') {
            text += static_cast<char>(std::stoi(std::string(shown.substr(at + 2, 2)), nullptr, 16));
            at += 3;
        } else {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zarvo::fuzz::Text(data, size);

    const std::string shown = zarvo::text::ShownText(text);
    Check(Unescaped(shown) == std::string(text), "shown text reads back to the string");
    for (std::size_t at = 0; at < shown.size();) {
        const auto character = Utf8At(shown, at);
        Check(character.has_value(), "shown text is valid UTF-8");
        const char32_t code = character->first;
        Check(code >= 0x20 && code != 0x7f && (code < 0x80 || code > 0x9f),
              "shown text holds no control character");
        at += character->second;
    }

    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto character = Utf8At(text, at);
        characters += character ? character->first : U'\uFFFD'; // no code: "?"
        at += character ? character->second : 1;
    }
    const zarvo::EncodedBytes typed = zarvo::Utf8ToWindows1252(text);
    const zarvo::EncodedBytes expected = zarvo::ToWindows1252(characters);
    Check(typed.bytes == expected.bytes && typed.replaced == expected.replaced,
          "typed UTF-8 goes out as its characters, a byte of no sequence as ?");
    Check(typed.bytes.size() == characters.size(), "one byte for each character");
    return 0;
}
