/*
 * Waits for a descriptor or a point in time in one poll call, with a timerfd carrying the
 * deadline. The wait arms the timer, polls both descriptors and lets the clock decide whether time
 * is up. It does not disarm the timer on the way out.
 */
#include "zarvo/ports/deadline_timer.h"

#include <cerrno>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace zarvo::ports {

using Clock = std::chrono::steady_clock;

DeadlineTimer::DeadlineTimer()
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

DeadlineTimer::~DeadlineTimer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DeadlineTimer::Arm(Clock::time_point deadline) {
    if (fd_ < 0) {
        return;
    }
    const auto since = deadline.time_since_epoch();
    // Rounding down keeps the remainder from 0 to 999999999 ns, the range tv_nsec must have: 5.25
    // s gives 5 and 250000000.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(seconds.count());
    at.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    if (at.it_value.tv_sec <= 0 && at.it_value.tv_nsec <= 0) {
        at.it_value.tv_nsec = 1; // zero would disarm it
    }
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr);
}

void DeadlineTimer::Disarm() {
    if (fd_ >= 0) {
        const itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
    }
}

namespace {

int MillisecondsUntil(Clock::time_point deadline) {
    // Rounded up, since 0.4 ms cut to 0 would make poll return at once, again and again, until the
    // deadline. A past deadline gives 0, as poll takes a negative time-out for no limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

DeadlineWait WaitForDeadlineOrEvents(int fd, short events, DeadlineTimer& timer,
                                     Clock::time_point deadline) {
    timer.Arm(deadline);
    for (;;) {
        // Checked before the poll, so a deadline already past wins even when fd has events ready.
        if (Clock::now() >= deadline) {
            return {DeadlineWait::End::Deadline, 0};
        }
        pollfd watched[2] = {{fd, events, 0}, {timer.Fd(), POLLIN, 0}};
        const int polled = ::poll(watched, 2, timer.Fd() >= 0 ? -1 : MillisecondsUntil(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled < 0) {
            return {DeadlineWait::End::Failed, 0};
        }
        // May hold POLLERR, POLLHUP or POLLNVAL, which poll reports unasked.
        if (watched[0].revents != 0) {
            return {DeadlineWait::End::Events, watched[0].revents};
        }
        // The timer fired (or poll's own time-out ran out): the check at the top decides, as
        // the timer's tick is read only by the next Arm.
    }
}

} // namespace zarvo::ports
