// shown_text.h - the text a control shows, as a user reads it on the screen.
//
// A caption's mnemonic marker is not drawn: "&Read Buffer" shows "Read Buffer" with the R
// underlined, and "&&" shows one '&'. ShownTextOf gives a label's or button's caption that
// way, a box's text, a list's current text and a log's whole text.
#pragma once

#include "zarvo/gui/log_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace zarvo::testing {

inline QString ShownText(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i; // the marker goes; "&&" leaves one '&'
        shown += caption[i];
    }
    return shown;
}

inline QString ShownTextOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w))
        return ShownText(l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return ShownText(b->text());
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* t = qobject_cast<const zarvo::gui::LogView*>(w))
        return t->ToPlainText();
    return {};
}

} // namespace zarvo::testing
