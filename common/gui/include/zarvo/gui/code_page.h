// code_page.h - text to bytes in the windowed testers' single-byte code page, Windows-1252.
//
// Every tester (serial and USB) turns typed text into printer bytes here, so the same text
// reaches every printer as the same bytes:
//   - ASCII and U+00A0..U+00FF become their own value;
//   - the 27 characters that Windows-1252 places at 0x80..0x9F (euro sign, typographic
//     quotes, dashes, ...) become their code there;
//   - a character U+0080..U+009F, as made from a byte value, goes out as that very byte, so
//     any byte 0..255 can be sent;
//   - every other character has no code and becomes "?"; the result says so, and the tester
//     logs NoCodeMessage() once for the text.
#pragma once

#include <QByteArray>
#include <QString>

namespace zarvo::gui {

struct EncodedText {
    QByteArray bytes;
    bool replaced = false; // true when a character had no code and went out as "?"
};

EncodedText ToSingleByteCodePage(const QString& text);

// The log line for a text in which some character had no code.
QString NoCodeMessage();

} // namespace zarvo::gui
