#include "settings_boxes.h"

#include <QLineEdit>

namespace zarvo::sertester {

SettingsTexts SettingsTexts::Of(const std::optional<LineSettings>& settings) {
    if (!settings)
        return {};
    return {QString::number(settings->baud), QString(QLatin1Char(ParityLetter(settings->parity))),
            QString::number(settings->dataBits)};
}

void SettingsBoxes::Show(const std::optional<LineSettings>& settings) const {
    const SettingsTexts texts = SettingsTexts::Of(settings);
    baud->setText(texts.baud);
    parity->setText(texts.parity);
    bits->setText(texts.bits);
}

std::optional<LineSettings> SettingsBoxes::Read() const {
    const QString text =
        baud->text() + QLatin1Char(',') + parity->text() + QLatin1Char(',') + bits->text();
    return LineSettings::Parse(text.toStdString());
}

} // namespace zarvo::sertester
