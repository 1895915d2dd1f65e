// code_page.h - text to bytes in the single-byte code page of the USB tester, Windows-1252.
//
// Every character of Windows-1252 becomes its code: ASCII and U+00A0..U+00FF their own value,
// the 27 characters that Windows-1252 places at 0x80..0x9F (euro sign, typographic quotes,
// dashes, ...) their code there. A character U+0080..U+009F, as made from a byte value, goes
// out as that very byte, so any byte 0..255 can be sent. Every other character has no code
// and becomes "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace zarvo::usbtester {

struct EncodedText {
    QByteArray bytes;
    bool replaced = false; // true when a character had no code and went out as "?"
};

EncodedText ToSingleByteCodePage(const QString& text);

} // namespace zarvo::usbtester
