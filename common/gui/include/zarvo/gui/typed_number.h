// typed_number.h - numbers a user types into a window.
//
// A typed number is decimal text: optional blanks, an optional sign, digits with an optional
// decimal point (".5", "2.5", "3."), an optional exponent ("1e2"), optional blanks. The
// decimal point is always '.', whatever the locale. Whole numbers are made from typed
// numbers by rounding to the nearest whole number, halves going to the even neighbour
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2).
#pragma once

#include <QString>
#include <optional>

namespace zarvo::gui {

// The value of a typed number; nullopt for a text that is not one ("", "abc", "1,5", "2x").
std::optional<double> ParseTypedNumber(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

} // namespace zarvo::gui
