// line_settings.h - the settings of a serial line: baud, parity, data bits and stop bits.
//
// The one value type for them in the kit: the port layer configures a terminal with it, the
// serial testers' control and start-up search put it on their line, and the virtual printer
// runs at one and reads the host's. It needs nothing but the C++ library, so it sits at the
// bottom of the kit, where every layer above may include it.
//
//   Text()              "9600,N,8": baud, parity letter, data bits; ",2" follows for two
//                       stop bits (one is what the printers' "<br...>" command means)
//   Parse(text, error)  "BAUD,P,BITS" or "BAUD,P,BITS,STOP": the baud a positive decimal
//                       number, P one of N, E, O (capitals), BITS 7 or 8, STOP 1 or 2; no
//                       blanks. nullopt for any other text, and *error (when given) names
//                       the first field at fault. Parse(s.Text()) gives s back.
//   ParityLetter(p)     'N', 'E' or 'O'
//
// The type holds what it is given; which values a device takes is the device's business
// (the port layer and the serial control say which parts it refused).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

enum class Parity { None, Even, Odd };

char ParityLetter(Parity parity);

// Why a text is no line settings: its count of fields, or the first field that is wrong.
enum class LineSettingsError { FieldCount, Baud, Parity, DataBits, StopBits };

struct LineSettings {
    int baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8; // 7 or 8
    int stopBits = 1; // 1 or 2

    bool operator==(const LineSettings&) const = default;

    std::string Text() const;
    static std::optional<LineSettings> Parse(std::string_view text,
                                             LineSettingsError* error = nullptr);
};

} // namespace zarvo
