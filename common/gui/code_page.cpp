#include "zarvo/gui/code_page.h"

#include "zarvo/common/code_page.h"

#include <QList>

namespace zarvo::gui {

EncodedText ToSingleByteCodePage(const QString& text) {
    // One code point at a time, so a character outside the basic plane is one "?", not two.
    const QList<uint> points = text.toUcs4();
    const std::u32string codePoints(points.begin(), points.end());
    const EncodedBytes encoded = ToWindows1252(codePoints);
    return {QByteArray(encoded.bytes.data(), static_cast<qsizetype>(encoded.bytes.size())),
            encoded.replaced};
}

QString NoCodeMessage() {
    return QString::fromLatin1(kNoCodeMessage);
}

} // namespace zarvo::gui
