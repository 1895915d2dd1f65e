/*
 * Turns typed text into a finite number or nothing, and rounds to whole numbers with halves going
 * to the even neighbour.
 */
#include "zarvo/gui/typed_number.h"

#include <QRegularExpression>
#include <cmath>

namespace zarvo::gui {

std::optional<double> ParseTypedNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // QString::toDouble is locale-free
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    if (rest < 0.5)
        return below;
    if (rest > 0.5)
        return below + 1;
    // 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

} // namespace zarvo::gui
