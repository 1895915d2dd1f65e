#include "zarvo/gui/code_page.h"

#include <QList>
#include <array>

namespace zarvo::gui {

namespace {

// The characters Windows-1252 puts at 0x80..0x9F; 0 where it leaves the code unused.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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

} // namespace

EncodedText ToSingleByteCodePage(const QString& text) {
    EncodedText out;
    // One code point at a time, so a character outside the basic plane is one "?", not two.
    const QList<uint> points = text.toUcs4();
    out.bytes.reserve(points.size());
    for (const uint point : points) {
        const int code = CodeOf(point);
        if (code < 0) {
            out.bytes.append('?');
            out.replaced = true;
        } else {
            out.bytes.append(static_cast<char>(code));
        }
    }
    return out;
}

QString NoCodeMessage() {
    return QStringLiteral(
        "Characters with no code in the Windows-1252 code page were sent as \"?\"");
}

} // namespace zarvo::gui
