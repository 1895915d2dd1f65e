// Strings from outside as the kit shows them: every control escaped, text kept.
#include "zarvo/text/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace zarvo::text {
namespace {

TEST(ShownTextTest, ControlsAreEscapedAndTextIsKept) {
    using namespace std::string_literals;
    // Some literals are split, as in "\x9b" "2J", because a hex escape takes in the hex digits
    // that follow it and the 2 would join it. The s suffix keeps the zero byte, at which a plain
    // literal would end.
    const struct {
        const char* what;
        std::string given;
        std::string shown;
    } cases[] = {
        {"plain text", "usb-Maker_Cable#2-if00 \"x\"", "usb-Maker_Cable#2-if00 \"x\""},
        {"UTF-8 text", "Drucker für Tickets €😀", "Drucker für Tickets €😀"},
        {"an escape sequence", "\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"line ends and tabs", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
        {"a zero byte and DEL", "a\0b\x7f"s, "a\\x00b\\x7f"},
        {"a backslash, so the escaped form reads back", "C:\\x1b", "C:\\\\x1b"},
        {"a C1 control in UTF-8", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
        {"a lone C1 byte", "a\x9b" "2J", "a\\x9b2J"},
        {"the first character after C1", "\xc2\xa0", "\xc2\xa0"},
        {"a byte that starts no UTF-8", "\xff\xfe", "\\xff\\xfe"},
        {"a cut sequence", "\xe2\x82", "\\xe2\\x82"},
        {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"a UTF-16 surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        // Text is kept as long as it is valid UTF-8 and no control: U+009B (c2 9b) is escaped,
        // U+00A0 (c2 a0), just past that range, is kept. Bytes that form no valid character are
        // escaped one by one.
        EXPECT_EQ(ShownText(c.given), c.shown) << c.what;
    }
}

} // namespace
} // namespace zarvo::text
