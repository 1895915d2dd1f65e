// find_control.h - a control of a window found by its object name, as the window names it.
// The controls are the window's direct children (a dialog's controls are not its owner's);
// a window without the control ends the test program, naming what was looked for.
#pragma once

#include <QWidget>
#include <QtGlobal>

namespace zarvo::testing {

template <class Control> Control* Find(const QWidget& window, const char* name) {
    auto* control =
        window.findChild<Control*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (!control)
        qFatal("%s has no %s of the kind asked for", qPrintable(window.objectName()), name);
    return control;
}

} // namespace zarvo::testing
