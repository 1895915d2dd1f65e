/*
 * Turns typed text into a number in two steps: ParseDecimal checks and converts it, and
 * RoundToInt16 makes it a 16-bit whole number.
 */
#include "gui/usb/number_input.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace zarvo::usbtester {

std::optional<double> ParseDecimal(const QString& text) {
    static const QRegularExpression kDecimal(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)\s*$)"));
    if (!kDecimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int16_t> RoundToInt16(double value) {
    // nearbyint rounds in the default mode, to nearest with ties to even.
    const double whole = std::nearbyint(value);
    if (!(whole >= -32768.0 && whole <= 32767.0)) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(whole);
}

} // namespace zarvo::usbtester
