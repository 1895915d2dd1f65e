// number_input.h - the numbers a user types into the USB tester's dialog.
//
// A number is decimal: an optional sign, digits with an optional fraction, blanks around it
// allowed. It is rounded to a whole number with halves going to the even neighbour.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zarvo::usbtester {

// The value of the text, or nothing when the text is not a decimal number.
std::optional<double> ParseDecimal(const QString& text);

// The value rounded half to even, when it lies in -32768..32767 after rounding.
std::optional<std::int16_t> RoundToInt16(double value);

} // namespace zarvo::usbtester
