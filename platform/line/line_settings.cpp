/*
 * Turns line settings into text and back. Parse first cuts the text into fields and checks their
 * count, then checks the fields from left to right and returns at the first bad one, so the error
 * names the leftmost fault. The helpers answer nullopt for text they cannot take, and Refuse turns
 * that into the reported error.
 */
#include "zarvo/line/line_settings.h"

#include <array>
#include <charconv>

namespace zarvo {
namespace {

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes neither blanks nor a plus sign and reports an empty text or an overflow as
    // an error. The end test refuses "96x". A minus sign does pass, so the callers check the
    // range.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Parity> ParityOfLetter(std::string_view text) {
    if (text == "N") {
        return Parity::None;
    }
    if (text == "E") {
        return Parity::Even;
    }
    if (text == "O") {
        return Parity::Odd;
    }
    return std::nullopt;
}

std::optional<LineSettings> Refuse(LineSettingsError why, LineSettingsError* error) {
    if (error != nullptr) {
        *error = why;
    }
    return std::nullopt;
}

} // namespace

char ParityLetter(Parity parity) {
    switch (parity) {
    case Parity::Even:
        return 'E';
    case Parity::Odd:
        return 'O';
    case Parity::None:
        break;
    }
    // Placed after the switch so that a value outside the enumeration also gives a letter.
    return 'N';
}

std::string LineSettings::Text() const {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "," + std::string&&.
    std::string text = std::to_string(baud);
    text += ',';
    text += ParityLetter(parity);
    text += ',';
    text += std::to_string(dataBits);
    // One stop bit is left out, and Parse fills it in from the default, so the round trip keeps
    // it.
    if (stopBits != 1) {
        text += ',';
        text += std::to_string(stopBits);
    }
    return text;
}

std::optional<LineSettings> LineSettings::Parse(std::string_view text, LineSettingsError* error) {
    std::array<std::string_view, 4> fields;
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        // Tested before the store, so a fifth field is refused and never written past the array.
        if (count == fields.size()) {
            return Refuse(LineSettingsError::FieldCount, error);
        }
        // Without a comma the rest of the text is the field. "9600,N,8," therefore has an empty
        // fourth field and fails as StopBits, not as FieldCount.
        fields[count++] = text.substr(0, comma);
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    // An empty text counts as one empty field, so it is refused here as well.
    if (count < 3) {
        return Refuse(LineSettingsError::FieldCount, error);
    }
    LineSettings settings;
    const std::optional<int> baud = WholeNumber(fields[0]);
    if (!baud || *baud <= 0) {
        return Refuse(LineSettingsError::Baud, error);
    }
    settings.baud = *baud;
    const std::optional<Parity> parity = ParityOfLetter(fields[1]);
    if (!parity) {
        return Refuse(LineSettingsError::Parity, error);
    }
    settings.parity = *parity;
    const std::optional<int> bits = WholeNumber(fields[2]);
    if (!bits || (*bits != 7 && *bits != 8)) {
        return Refuse(LineSettingsError::DataBits, error);
    }
    settings.dataBits = *bits;
    if (count == 4) {
        // Compared as text, so "01" is refused here, although WholeNumber would read "08" as 8
        // data bits.
        if (fields[3] != "1" && fields[3] != "2") {
            return Refuse(LineSettingsError::StopBits, error);
        }
        settings.stopBits = fields[3] == "2" ? 2 : 1;
    }
    return settings;
}

} // namespace zarvo
