// text_fit.h - whether every text of a window shows whole, and how tall it is drawn.
//
// CutTexts(window) names each shown control of the window (its own controls, not those of
// its dialogs) whose font draws its text larger than the room the control gives it: a
// label's caption, a button's caption (wrapped where the button wraps it), a box's text, a
// list's current text and its items. An empty list: nothing is cut.
// BlurredTexts(window) names each control of the window (and the window) whose text is drawn
// in a fixed-size face on a screen whose scale is not the one such a face was drawn for.
// InkHeight(control) is the height, in device pixels, of what the control's text leaves in
// its picture: the rows from the first to the last that hold a dark pixel (text is drawn
// black on the testers' light backgrounds).
#pragma once

#include "shown_text.h"
#include "zarvo/gui/wrap_button.h"
#include "zarvo/qt/tool_fonts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace zarvo::testing {

namespace detail {

inline bool Fits(const QRect& room, const QRect& text) {
    return text.width() <= room.width() && text.height() <= room.height();
}

inline bool CaptionFits(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const bool wraps = qobject_cast<const gui::WrapButton*>(&button) != nullptr;
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0);
    return Fits(room, button.fontMetrics().boundingRect(room, flags, button.text()));
}

// The room a one-line box gives its text, as QLineEdit lays it out.
inline QRect TextRoom(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    QRect room = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    room = room.marginsRemoved(box.textMargins());
    return room.adjusted(2, 1, -2, -1); // QLineEdit's own margins around the text
}

inline bool LineFits(const QLineEdit& box, const QString& text) {
    const QFontMetrics metrics = box.fontMetrics();
    const QRect room = TextRoom(box);
    return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
}

} // namespace detail

inline QStringList CutTexts(const QWidget& window) {
    QStringList cut;
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow() || !control->isVisible())
            continue;
        bool fits = true;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const QRect room = label->contentsRect();
            fits = detail::Fits(
                room, label->fontMetrics().boundingRect(
                          room, int(label->alignment()) | Qt::TextShowMnemonic, label->text()));
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            fits = detail::CaptionFits(*button);
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            fits = detail::LineFits(*box, box->text());
        } else if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit()) {
            fits = detail::LineFits(*list->lineEdit(), list->currentText());
            for (int i = 0; i < list->count(); ++i)
                fits = fits && detail::LineFits(*list->lineEdit(), list->itemText(i));
        }
        if (!fits)
            cut << control->objectName() + QStringLiteral(" \"") + ShownTextOf(control) +
                       QLatin1Char('"');
    }
    return cut;
}

inline QStringList BlurredTexts(const QWidget& window) {
    QStringList blurred;
    if (qFuzzyCompare(qt::ScaleOf(window), 1.0))
        return blurred;
    QList<const QWidget*> controls{&window};
    for (const QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            controls << control;
    for (const QWidget* control : controls) {
        const QFontInfo drawn(control->font());
        if (!QFontDatabase::isScalable(drawn.family(), drawn.styleName()))
            blurred << control->objectName() + QStringLiteral(" in ") + drawn.family();
    }
    return blurred;
}

inline int InkHeight(QWidget& control) {
    const QImage picture = control.grab().toImage();
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 100) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace zarvo::testing
