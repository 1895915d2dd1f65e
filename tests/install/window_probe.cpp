// window_probe - preloaded (LD_PRELOAD) into an installed windowed tool by the install test,
// so the program runs unchanged and the test still learns that its main window came up.
//
// Qt calls the routine registered with qAddPreRoutine when the application object is made.
// It starts a timer on the program's own event loop that looks at the top-level windows:
//   - a visible dialog that is not the window looked for (a message box at start-up) is
//     reported as "window-probe: dialog "<title>": <text>" and answered with OK, as a user
//     would;
//   - the first visible window whose title is $ZARVO_PROBE_TITLE (any titled window when it
//     is unset) is reported as "window-probe: main window "<title>" WxH, keys in <control>"
//     (the object name of the control that takes the keys when the window is active, or
//     "nothing"), and every window is then closed so the program ends the way it does when
//     the user closes it.
// Reports go to standard error. The test bounds the whole run with its own time limit.
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

constexpr int kLookEveryMs = 100;

void Report(const QString& line) {
    std::fprintf(stderr, "window-probe: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool IsWanted(const QWidget* window, const QByteArray& wantedTitle) {
    if (!window->isVisible() || window->windowTitle().isEmpty()) {
        return false;
    }
    return wantedTitle.isEmpty() ? !qobject_cast<const QDialog*>(window)
                                 : window->windowTitle() == QString::fromUtf8(wantedTitle);
}

void WatchWindows() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        static bool found = false;
        const QByteArray wantedTitle = qgetenv("ZARVO_PROBE_TITLE");
        if (found) {
            // Ask again on every tick: a close can come while the program is inside a wait
            // of its own, before its main event loop runs.
            QApplication::closeAllWindows();
            QCoreApplication::quit();
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (IsWanted(window, wantedTitle)) {
                const QWidget* keys = window->focusWidget();
                Report(QStringLiteral("main window \"%1\" %2x%3, keys in %4")
                           .arg(window->windowTitle())
                           .arg(window->width())
                           .arg(window->height())
                           .arg(keys ? keys->objectName() : QStringLiteral("nothing")));
                found = true;
                return;
            }
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog && dialog->isVisible()) {
                const auto* box = qobject_cast<QMessageBox*>(dialog);
                Report(QStringLiteral("dialog \"%1\": %2")
                           .arg(dialog->windowTitle(), box ? box->text() : QString()));
                dialog->accept();
            }
        }
    });
    timer->start(kLookEveryMs);
}

struct RegisterProbe {
    RegisterProbe() { qAddPreRoutine(WatchWindows); }
} registerProbe;

} // namespace
