// list_pick.h - picks an item of a drop-down list as a user does: the list is opened and the
// item clicked with the mouse. Only such a pick runs an item; an `activated` emitted by hand
// no longer stands for one. WheelOver turns the mouse wheel over a widget, notches > 0 down.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWheelEvent>

namespace zarvo::testing {

inline void PickInList(QComboBox* list, int position) {
    list->showPopup();
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        qWarning("the drop-down list did not show");
    const QRect item = view->visualRect(view->model()->index(position, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

inline void WheelOver(QWidget* over, int notches) {
    const QPointF at(over->rect().center());
    QWheelEvent wheel(at, over->mapToGlobal(at), {}, QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

} // namespace zarvo::testing
