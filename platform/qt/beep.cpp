/*
 * Both functions reach one stored handler, built on first use; while it is empty, the beep goes to
 * QApplication.
 */
#include "zarvo/qt/beep.h"

#include <QApplication>

namespace zarvo::qt {

namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void Beep() {
    if (Handler())
        Handler()();
    else
        QApplication::beep();
}

void SetBeepHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

} // namespace zarvo::qt
