// code_page.h - a tester's text to bytes in the kit's code page, Windows-1252
// (zarvo/common/code_page.h holds the rule). A character with no code becomes "?"; the result
// says so, and the tester logs NoCodeMessage() once for the text.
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
