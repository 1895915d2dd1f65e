// key_steps.h - keys as a user presses them on a keyboard.
//
// Every key goes to the window that has the keyboard focus, through Qt's handling of a key
// from the window system: shortcuts and mnemonics first, then an open drop-down list, then
// the focused control. A test that sends keys has shown and activated its window
// (ActivateWindow). Nothing here sends an event to a control directly.
//   ActivateWindow(window)     shows and activates the window, until the keys reach it
//   KeysReach(window)          waits until the keys reach the window (a dialog just shown)
//   Press(key, modifiers)      one key pressed and released
//   Type(text)                 the text's characters one after another (ASCII)
//   FocusedControl(window)     the window's control that holds the focus: the focus widget
//                              or the control it is part of (a list's edit field is its list)
//   PickWithKeys(position)     in the focused drop-down list: Down opens it, Home and Down
//                              go to the item, Enter picks it
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace zarvo::testing {

inline QWindow* KeyboardWindow() {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        qFatal("no window has the keyboard focus");
    return window;
}

inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyboardWindow(), key, modifiers);
}

inline void Type(const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(KeyboardWindow(), c.toLatin1());
}

// Waits until the window is active and its focus widget has the keys (the window system
// tells the two apart, and a loaded machine lets time pass between them).
inline bool KeysReach(const QWidget& window) {
    return QTest::qWaitFor([&window] {
        const QWidget* focus = QApplication::focusWidget();
        return window.isActiveWindow() && focus && (focus == &window || window.isAncestorOf(focus));
    });
}

inline bool ActivateWindow(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    return KeysReach(window);
}

inline QWidget* FocusedControl(const QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    while (focus && focus->parentWidget() != &window)
        focus = focus->parentWidget();
    return focus;
}

inline QString FocusedName(const QWidget& window) {
    const QWidget* control = FocusedControl(window);
    return control ? control->objectName() : QStringLiteral("(none)");
}

inline void PickWithKeys(int position) {
    auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
    if (!list && QApplication::focusWidget())
        list = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
    if (!list)
        qFatal("the keyboard is on no drop-down list");
    Press(Qt::Key_Down);
    if (!QTest::qWaitForWindowExposed(list->view()->window()))
        qWarning("the drop-down list did not open");
    Press(Qt::Key_Home);
    for (int i = 0; i < position; ++i)
        Press(Qt::Key_Down);
    Press(Qt::Key_Return);
}

} // namespace zarvo::testing
