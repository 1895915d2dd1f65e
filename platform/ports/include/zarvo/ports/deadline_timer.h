// deadline_timer.h - a deadline the kernel keeps, for waits that must end on time.
//
// A wait on poll()'s own time-out ends late: the time-out is whole milliseconds, and the
// kernel lets it run over by 0.1 % (1.3 ms on a 1330 ms read), whatever timer slack the
// process asks for. A timerfd set to an absolute time on the monotonic clock (the clock of
// std::chrono::steady_clock) fires at that time, so a wait polls its device and this timer's
// descriptor, with no time-out of its own.
//
//   DeadlineTimer timer;          a disarmed timer; Fd() < 0 when the system gave none
//   timer.Arm(deadline)           its descriptor becomes readable at the deadline
//   timer.Disarm()                not readable until the next Arm
//   WaitForDeadlineOrEvents(fd, events, timer, deadline)
//                                 waits until fd shows one of events or the deadline passes
#pragma once

#include <chrono>

namespace zarvo::ports {

class DeadlineTimer {
public:
    DeadlineTimer();
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // A deadline already past makes the descriptor readable at once.
    void Arm(std::chrono::steady_clock::time_point deadline);
    void Disarm();
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// What a wait ended on: the descriptor (revents tells what it shows), the deadline, or a
// failed poll (errno says why; EINTR is waited through).
struct DeadlineWait {
    enum class End { Events, Deadline, Failed } end = End::Deadline;
    short revents = 0;
};

// Arms the timer at the deadline and waits. fd < 0 waits for the deadline alone. A timer
// without a descriptor falls back to poll()'s own time-out, so a wait ends in any case.
DeadlineWait WaitForDeadlineOrEvents(int fd, short events, DeadlineTimer& timer,
                                     std::chrono::steady_clock::time_point deadline);

} // namespace zarvo::ports
