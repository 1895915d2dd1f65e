/*
 * Drives waits with a precise single-shot QTimer whose timeout calls Tick. Starting it while it
 * runs begins the interval afresh.
 */
#include "zarvo/gui/wait_timer.h"

namespace zarvo::gui {

QtWaitTimer::QtWaitTimer() {
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void QtWaitTimer::Start(int ms) {
    timer_.setInterval(ms);
    timer_.start();
}

void QtWaitTimer::Stop() {
    timer_.stop();
}

} // namespace zarvo::gui
