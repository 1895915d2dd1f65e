// The deadline the port layer's waits end on: never before it, at once when it is past, and
// early only for the device's own events.
#include "pty_pair.h"
#include "zarvo/ports/deadline_timer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace zarvo::ports {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::PtyPair;

// Upper bounds allow for a loaded machine under ASan; lower bounds are exact.
constexpr milliseconds kSlack{400};

// A zero timeout makes poll() report the state at this moment without blocking. Its result is the
// count of ready descriptors, so an error (-1) reads as not readable.
bool Readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1;
}

// The offset is added to a start time taken inside the test, so a negative value gives a deadline
// that has passed before the wait begins.
struct DeadlineCase {
    const char* name;
    milliseconds fromNow;
};

class DeadlineAlone : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(DeadlineAlone, TheWaitEndsOnTheDeadlineAndNeverBefore) {
    DeadlineTimer timer;
    ASSERT_GE(timer.Fd(), 0);
    const auto start = Clock::now();
    const auto deadline = start + GetParam().fromNow;
    // Descriptor -1 with no events leaves nothing but the deadline to end the wait.
    const DeadlineWait wait = WaitForDeadlineOrEvents(-1, 0, timer, deadline);
    const auto ended = Clock::now();
    EXPECT_EQ(wait.end, DeadlineWait::End::Deadline);
    EXPECT_GE(ended, deadline);
    // For already_past the deadline lies 50 ms before start, so the allowance is counted from
    // start: the wait may end up to start + 400 ms, not start + 350 ms.
    EXPECT_LE(ended, std::max(start, deadline) + kSlack);
}

INSTANTIATE_TEST_SUITE_P(Deadlines, DeadlineAlone,
                         ::testing::Values(DeadlineCase{"already_past", milliseconds(-50)},
                                           DeadlineCase{"now", milliseconds(0)},
                                           DeadlineCase{"in_a_moment", milliseconds(3)},
                                           DeadlineCase{"a_read_gap", milliseconds(50)}),
                         [](const auto& info) { return info.param.name; });

TEST(DeadlineTimer, ArmingAgainTakesBackATickThatHasPassed) {
    DeadlineTimer timer;
    ASSERT_GE(timer.Fd(), 0);
    EXPECT_FALSE(Readable(timer.Fd())) << "a new timer is disarmed";
    timer.Arm(Clock::now() - milliseconds(1));
    ASSERT_TRUE(Readable(timer.Fd()));
    timer.Arm(Clock::now() + std::chrono::seconds(10));
    EXPECT_FALSE(Readable(timer.Fd())) << "the old tick would end the next wait at once";
    // The timer is given a passed deadline once more, so that Disarm has a tick to take back.
    timer.Arm(Clock::now() - milliseconds(1));
    timer.Disarm();
    EXPECT_FALSE(Readable(timer.Fd()));
}

TEST(DeadlineTimer, BytesWaitingEndTheWaitAtOnce) {
    PtyPair pty;
    pty.Send({'A'});
    DeadlineTimer timer;
    const auto start = Clock::now();
    // The deadline is 10 s away and kSlack is 400 ms, so a wait that overlooked the byte could not
    // pass the time check below.
    const DeadlineWait wait =
        WaitForDeadlineOrEvents(pty.held, POLLIN, timer, start + std::chrono::seconds(10));
    EXPECT_EQ(wait.end, DeadlineWait::End::Events);
    EXPECT_TRUE(wait.revents & POLLIN);
    EXPECT_LE(Clock::now(), start + kSlack);
}

TEST(DeadlineTimer, BytesArrivingDuringTheWaitEndIt) {
    PtyPair pty;
    DeadlineTimer timer;
    const auto start = Clock::now();
    std::thread printer([&] {
        std::this_thread::sleep_for(milliseconds(30));
        pty.Send({'B'});
    });
    const DeadlineWait wait =
        WaitForDeadlineOrEvents(pty.held, POLLIN, timer, start + std::chrono::seconds(10));
    // The thread uses pty by reference and must be joined before pty is destroyed.
    printer.join();
    EXPECT_EQ(wait.end, DeadlineWait::End::Events);
    // The sleep begins after start and lasts at least 30 ms, so a wait that ends sooner was not
    // ended by the byte.
    EXPECT_GE(Clock::now(), start + milliseconds(30));
    EXPECT_LE(Clock::now(), start + milliseconds(30) + kSlack);
}

TEST(DeadlineTimer, ASilentDeviceWaitsForTheDeadline) {
    PtyPair pty;
    DeadlineTimer timer;
    const auto deadline = Clock::now() + milliseconds(60);
    const DeadlineWait wait = WaitForDeadlineOrEvents(pty.held, POLLIN, timer, deadline);
    EXPECT_EQ(wait.end, DeadlineWait::End::Deadline);
    EXPECT_GE(Clock::now(), deadline);
}

} // namespace
} // namespace zarvo::ports
