// procedure_guard.h - one procedure of a window at a time.
//
// The waits of a window run the event loop (the window must stay live), so without a guard a
// click during Change Baud's pause, a file send or the start-up search would start a second
// procedure on the same port and state in the middle of the first. Every handler of a window
// that starts a procedure (button, list pick, dialog button) begins with
//     const auto turn = guard.Begin();
//     if (!turn) return;
// Begin() gives the turn while nothing else of the window runs; otherwise it calls the
// refusal (the system beep) and gives an empty turn: nothing is sent, nothing logged. The
// turn ends when it goes out of scope. Handlers that touch neither the printer nor the
// procedures' state (Clear Screen) need no turn.
#pragma once

#include <functional>

namespace zarvo::gui {

class ProcedureGuard {
public:
    explicit ProcedureGuard(std::function<void()> refuse) : refuse_(std::move(refuse)) {}
    ProcedureGuard(const ProcedureGuard&) = delete;
    ProcedureGuard& operator=(const ProcedureGuard&) = delete;

    class Turn {
    public:
        Turn(Turn&& other) noexcept : guard_(other.guard_) { other.guard_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (guard_)
                guard_->running_ = false;
        }
        explicit operator bool() const { return guard_ != nullptr; }

    private:
        friend class ProcedureGuard;
        explicit Turn(ProcedureGuard* guard) : guard_(guard) {}
        ProcedureGuard* guard_;
    };

    [[nodiscard]] Turn Begin() {
        if (running_) {
            if (refuse_)
                refuse_();
            return Turn(nullptr);
        }
        running_ = true;
        return Turn(this);
    }

    bool Running() const { return running_; }

private:
    std::function<void()> refuse_;
    bool running_ = false;
};

} // namespace zarvo::gui
