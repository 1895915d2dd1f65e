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

void SettingsBoxes::Describe(const QString& whose) const {
    baud->setAccessibleName(QStringLiteral("Current Baud"));
    baud->setAccessibleDescription(QStringLiteral("The baud ") + whose);
    parity->setAccessibleName(QStringLiteral("Current Parity"));
    parity->setAccessibleDescription(QStringLiteral("The parity ") + whose +
                                     QStringLiteral(": N none, E even, O odd"));
    bits->setAccessibleName(QStringLiteral("Current #DB"));
    bits->setAccessibleDescription(QStringLiteral("The number of data bits ") + whose);
}

} // namespace zarvo::sertester
