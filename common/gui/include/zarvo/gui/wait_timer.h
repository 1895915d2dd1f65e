// wait_timer.h - where the waits of waits.h take their tick from.
//
// Start(ms) arranges for the tick handler to run once, ms from now, from the event loop and
// never inside Start itself; a Start while a tick is pending replaces it; Stop cancels it.
//
// QtWaitTimer, the tools' own, is a precise single-shot QTimer named "Timer1". Tests hand
// the waits a timer of their own to run them on a clock they control.
#pragma once

#include <QTimer>
#include <functional>

namespace zarvo::gui {

class WaitTimer {
public:
    virtual ~WaitTimer() = default;
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;

    void SetTickHandler(std::function<void()> handler) { tick_ = std::move(handler); }

protected:
    void Tick() {
        if (tick_)
            tick_();
    }

private:
    std::function<void()> tick_;
};

class QtWaitTimer final : public WaitTimer {
public:
    QtWaitTimer();
    void Start(int ms) override;
    void Stop() override;
    QTimer* Timer() { return &timer_; }

private:
    QTimer timer_;
};

} // namespace zarvo::gui
