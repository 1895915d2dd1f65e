/*
 * Waits for a given time while Qt events are still processed. WaitMilliseconds turns the event
 * loop until Timer1_Timer, called by the current timer, sets timerDone_. When the time comes to
 * zero or less, WaitSeconds opens a box and waits for the user instead.
 */
#include "zarvo/gui/waits.h"

#include "zarvo/gui/typed_number.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdint>
#include <limits>

namespace zarvo::gui {

Waits::Waits(QWidget* boxParent) : boxParent_(boxParent) {
    timer1_.SetTickHandler([this] { Timer1_Timer(); });
}

void Waits::UseTimer(std::unique_ptr<WaitTimer> timer) {
    // The old timer is stopped first, because the next line may destroy it. A null argument goes
    // back to the built-in timer.
    timer_->Stop();
    otherTimer_ = std::move(timer);
    timer_ = otherTimer_ ? otherTimer_.get() : &timer1_;
    timer_->SetTickHandler([this] { Timer1_Timer(); });
}

void Waits::Timer1_Timer() {
    timerDone_ = true;
    timer_->Stop();
}

void Waits::WaitMilliseconds(int ms) {
    // Cleared before the start, so a tick that comes at once is not lost.
    timerDone_ = false;
    timer_->Start(ms);
    ++running_;
    // Blocks until the next event arrives; the tick is one, so the loop ends at the tick.
    while (!timerDone_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --running_;
    timer_->Stop();
}

int Waits::WaitMillisecondsFor(double seconds) {
    // The result is held to the 16-bit range: 40 seconds is 40000 ms and becomes 32767, while
    // 0.0005 seconds is 0.5 ms and rounds to 0.
    const double ms = RoundHalfEven(seconds * 1000.0);
    constexpr double high = std::numeric_limits<std::int16_t>::max();
    constexpr double low = std::numeric_limits<std::int16_t>::min();
    if (!(ms == ms)) // not a number
        return 0;
    if (ms > high)
        return static_cast<int>(high);
    if (ms < low)
        return static_cast<int>(low);
    return static_cast<int>(ms);
}

void Waits::WaitSeconds(double seconds) {
    const int ms = WaitMillisecondsFor(seconds);
    if (ms > 0) {
        WaitMilliseconds(ms);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Enter to Continue"),
                    QStringLiteral("You called for a Pause, Sir?"), QMessageBox::Ok,
                    boxParent_.data());
    box.setObjectName(QStringLiteral("PauseBox"));
    box.exec();
}

double Waits::PauseSeconds(double seconds) {
    // A value out of range becomes 2, not the nearest limit: 11 gives 2. Zero is in range, so
    // Pause(0) opens the box.
    if (seconds < 0 || seconds > 10)
        return 2;
    return seconds;
}

void Waits::Pause(double seconds) {
    WaitSeconds(PauseSeconds(seconds));
}

} // namespace zarvo::gui
