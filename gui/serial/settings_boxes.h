// settings_boxes.h - the three read-only boxes TxtBaud, TxtParity and TxtBits with which both
// serial windows show line settings: "9600", "N", "8" (the stop bits are always 1 and not
// shown), or three empty boxes for none.
//   SettingsTexts::Of(settings)  the three texts
//   SettingsBoxes::Show(settings) puts them into the boxes
//   SettingsBoxes::Read()         the settings the boxes hold, with one stop bit; nullopt
//                                 when they hold no line settings (empty before the start-up
//                                 search has filled them)
//   SettingsBoxes::Describe(whose) names the boxes for screen readers after the headings
//                                 above them ("Current Baud", "Current Parity", "Current
//                                 #DB") and says whose settings they show ("in force",
//                                 "chosen")
#pragma once

#include "zarvo/line/line_settings.h"

#include <QString>
#include <optional>

class QLineEdit;

namespace zarvo::sertester {

struct SettingsTexts {
    QString baud;
    QString parity;
    QString bits;

    static SettingsTexts Of(const std::optional<LineSettings>& settings);
};

struct SettingsBoxes {
    QLineEdit* baud;
    QLineEdit* parity;
    QLineEdit* bits;

    void Show(const std::optional<LineSettings>& settings) const;
    std::optional<LineSettings> Read() const;
    void Describe(const QString& whose) const;
};

} // namespace zarvo::sertester
