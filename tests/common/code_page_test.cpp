// UTF-8 text to Windows-1252 bytes, the rule every tool sends typed text by; the code points
// themselves are covered through the testers' wrapper (tst_code_page).
#include "zarvo/common/code_page.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(CodePageTest, Utf8TextBecomesOneByteACharacter) {
    const struct {
        const char* name;
        std::string utf8;
        std::string bytes;
        bool replaced;
    } cases[] = {
        {"ascii", "<S1>", "<S1>", false},
        {"latin-1", "\xC3\xA9t\xC3\xA9", "\xE9t\xE9", false},
        {"euro and quotes", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D", "\x80 \x93x\x94", false},
        {"a C1 control stays its byte", "\xC2\x81", "\x81", false},
        {"no code", "\xE2\x98\x83", "?", true},
        {"outside the basic plane is one ?", "\xF0\x9F\x98\x80!", "?!", true},
        {"a stray continuation byte", "a\x80z", "a?z", true},
        {"a cut sequence", "a\xC3", "a?", true},
        {"an overlong form", "\xC0\xAF", "??", true},
        {"a surrogate", "\xED\xA0\x80", "???", true},
        {"empty", "", "", false},
    };
    for (const auto& c : cases) {
        const EncodedBytes encoded = Utf8ToWindows1252(c.utf8);
        EXPECT_EQ(encoded.bytes, c.bytes) << c.name;
        EXPECT_EQ(encoded.replaced, c.replaced) << c.name;
    }
}

} // namespace
} // namespace zarvo
