// jumping_wait_timer.h - a wait timer on a clock of the test's own, which jumps to each tick.
//
// A started tick comes at the event loop's next turn, with the clock moved on by the ticking
// wait's milliseconds, so waits end at once while the clock shows how long they lasted. The
// waits still block in the event loop: they do what they do on Timer1, only sooner.
#pragma once

#include "zarvo/gui/wait_timer.h"
#include "zarvo/gui/waits.h"

#include <QList>
#include <QTimer>
#include <memory>

namespace zarvo::testing {

// What the test keeps of the timer once the waits own it.
struct JumpingClock {
    qint64 nowMs = 0;
    QList<int> starts; // the milliseconds of every Start, in order
};

class JumpingWaitTimer final : public gui::WaitTimer {
public:
    explicit JumpingWaitTimer(std::shared_ptr<JumpingClock> clock) : clock_(std::move(clock)) {
        next_.setSingleShot(true);
        QObject::connect(&next_, &QTimer::timeout, [this] {
            clock_->nowMs = dueMs_;
            Tick();
        });
    }
    void Start(int ms) override {
        clock_->starts << ms;
        dueMs_ = clock_->nowMs + ms;
        next_.start(0);
    }
    void Stop() override { next_.stop(); }

private:
    std::shared_ptr<JumpingClock> clock_;
    qint64 dueMs_ = 0;
    QTimer next_;
};

// Gives waits the jumping timer and returns its clock.
inline std::shared_ptr<JumpingClock> UseJumpingClock(gui::Waits& waits) {
    auto clock = std::make_shared<JumpingClock>();
    waits.UseTimer(std::make_unique<JumpingWaitTimer>(clock));
    return clock;
}

} // namespace zarvo::testing
