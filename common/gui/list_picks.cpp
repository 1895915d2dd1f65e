#include "zarvo/gui/list_picks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace zarvo::gui {

ListPicks::ListPicks(QComboBox* list) : QObject(list), list_(list) {
    list_->setCompleter(nullptr);
    // The view's own filter (installed when the list made its view) selects the item; this
    // one runs first and marks that what follows is a pick.
    QAbstractItemView* view = list_->view();
    view_ = view;
    viewport_ = view->viewport();
    popup_ = view->window();
    view->installEventFilter(this);
    viewport_->installEventFilter(this);
    popup_->installEventFilter(this);
    list_->installEventFilter(this);
    if (QLineEdit* edit = list_->lineEdit())
        edit->installEventFilter(this);
    connect(list_, &QComboBox::activated, this, &ListPicks::Activated);
}

bool ListPicks::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only these matter; everything else (a list being destroyed sends many) passes untouched.
    if (type != QEvent::MouseButtonRelease && type != QEvent::KeyPress &&
        type != QEvent::ShortcutOverride && type != QEvent::FocusOut && type != QEvent::Wheel)
        return false;
    const bool open = view_ && view_->isVisible();
    const bool ofTheList =
        watched != view_.data() && watched != viewport_ && watched != popup_.data();
    switch (type) {
    case QEvent::MouseButtonRelease:
        if (watched == viewport_ && open)
            Arm();
        break;
    case QEvent::ShortcutOverride: // the open list picks on this one
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (!ofTheList && open &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select))
            Arm();
        if (ofTheList)
            armed_ = false; // Enter in the edit field is no pick
        if (type == QEvent::KeyPress && ofTheList && !open &&
            (key == Qt::Key_Up || key == Qt::Key_Down) &&
            !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
            list_->showPopup();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        if (ofTheList)
            armed_ = false; // neither is focus leaving
        break;
    case QEvent::Wheel:
        if (ofTheList && !open)
            return true;
        break;
    default:
        break;
    }
    return false;
}

// A release or key in the open list that picked nothing leaves the mark set; the edit
// field's Enter and focus-out, the only other sources left, clear it before they report.
void ListPicks::Arm() {
    armed_ = true;
}

void ListPicks::Activated(int position) {
    if (!armed_)
        return;
    armed_ = false;
    emit picked(position);
}

} // namespace zarvo::gui
