// heard.h - a window as a screen reader hears it, through Qt's accessibility interface.
//   Heard(control, what)     the control's name or description as Qt gives it to readers
//   ReadControls(window)     the shown controls of the window in the order readers list
//                            them (its dialogs are windows of their own)
//   VerifyHeard(window, names)  the controls, in that order, are object name, heard name,
//                            object name, heard name, ...; and every one has a description
#pragma once

#include <QAccessible>
#include <QTest>
#include <QWidget>

namespace zarvo::testing {

inline QString Heard(QWidget* control, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(what) : QStringLiteral("(no interface)");
}

inline QList<QWidget*> ReadControls(const QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow() && control->isVisible())
            controls << control;
    return controls;
}

inline void VerifyHeard(const QWidget& window, const QStringList& names) {
    QStringList heard;
    for (QWidget* control : ReadControls(window))
        heard << control->objectName() << Heard(control, QAccessible::Name);
    QCOMPARE(heard, names);
    for (QWidget* control : ReadControls(window))
        QVERIFY2(!Heard(control, QAccessible::Description).isEmpty(),
                 qPrintable(control->objectName() + QStringLiteral(" has no description")));
}

} // namespace zarvo::testing
