/*
 * Polls on a 10 ms timer for a visible modal message box, stores what it shows and then dismisses
 * it, which lets a blocking box call in the tested code return.
 */
#include "box_watcher.h"

#include <QAbstractButton>
#include <QApplication>

namespace zarvo::usbtester::test {

BoxWatcher::BoxWatcher() {
    connect(&timer_, &QTimer::timeout, this, &BoxWatcher::Look);
    timer_.start(10);
}

void BoxWatcher::Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    boxes.append({box->windowTitle(), box->text(), box->icon()});
    const QList<QAbstractButton*> buttons = box->buttons();
    if (buttons.isEmpty()) {
        // A box without buttons offers nothing to click, so it is rejected instead.
        box->reject();
    } else {
        buttons.first()->click();
    }
}

} // namespace zarvo::usbtester::test
