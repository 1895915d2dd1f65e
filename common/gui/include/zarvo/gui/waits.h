// waits.h - the windowed tools' timed waits: the timer Timer1, its flag TimerDone, and
// WaitSeconds and Pause on top of them.
//
// A wait keeps the window live: it blocks in the event loop (it never spins), and every event
// that comes in meanwhile is handled, so buttons, lists and other windows stay usable and
// their handlers can run inside the wait. A 1.5 s wait costs close to no CPU.
//
// All waits share the one timer and the one flag, as the tools always have:
//   - a wait sets TimerDone to false, gives Timer1 its interval and starts it, then handles
//     events until TimerDone is true, then stops Timer1;
//   - the tick of Timer1 (Timer1_Timer) sets TimerDone to true and stops the timer, so each
//     start gives one tick;
//   - a wait begun inside another restarts Timer1 with its own interval; at the next tick
//     both waits end, the inner one first.
//
// WaitSeconds(seconds): ms = seconds x 1000 rounded to a whole number, halves to the even
//   neighbour, held as a signed 16-bit number (a larger value is taken as 32,767 ms). If
//   ms > 0 it waits ms milliseconds; otherwise it shows the modal box "You called for a
//   Pause, Sir?" titled "Enter to Continue" with one OK button and returns when it is closed.
// Pause(seconds): seconds below 0 or above 10 become 2 (0 and 10 stand), then WaitSeconds.
//   So Pause(0) and Pause(0.0004) show the box.
// WaitMilliseconds(ms): the wait itself, for a fixed wait such as the 100 ms before a read;
//   ms must be above 0.
//
// The tick comes from Timer1 unless UseTimer has given the waits another timer (a test's
// clock); the rules above hold for either.
#pragma once

#include "zarvo/gui/wait_timer.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QTimer;
class QWidget;

namespace zarvo::gui {

class Waits : public QObject {
    Q_OBJECT
public:
    // boxParent: the window the "Enter to Continue" box belongs to (may be null).
    explicit Waits(QWidget* boxParent = nullptr);

    void WaitMilliseconds(int ms);
    void WaitSeconds(double seconds);
    void Pause(double seconds);

    // The tick handler; connected to the tick of the timer in use.
    void Timer1_Timer();

    // From now on the waits tick on timer (null: on Timer1 again). Not while a wait runs.
    void UseTimer(std::unique_ptr<WaitTimer> timer);

    // The tools' own timer, whichever is in use.
    QTimer* Timer1() const { return timer1Qt_; }
    bool TimerDone() const { return timerDone_; }

    // How many waits are running at the moment (nested waits count each).
    int WaitsRunning() const { return running_; }

    // Pause's range rule alone: the seconds Pause hands to WaitSeconds.
    static double PauseSeconds(double seconds);
    // WaitSeconds's conversion alone: the milliseconds of a wait (0 or less shows the box).
    static int WaitMillisecondsFor(double seconds);

private:
    QtWaitTimer timer1_;
    std::unique_ptr<WaitTimer> otherTimer_;
    QTimer* timer1Qt_ = timer1_.Timer();
    WaitTimer* timer_ = &timer1_;
    bool timerDone_ = false;
    int running_ = 0;
    QPointer<QWidget> boxParent_;
};

} // namespace zarvo::gui
