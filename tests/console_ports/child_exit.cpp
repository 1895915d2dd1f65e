#include "child_exit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <future>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zarvo::testing {
namespace {

// True when pid ended within timeout, false when the pidfd is not to be had or time ran out;
// the child is left unreaped either way.
bool EndedByPidFd(pid_t pid, std::chrono::milliseconds timeout, bool& available) {
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    available = exited >= 0;
    if (!available) {
        return false;
    }
    pollfd ready{exited, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int result = 0;
    do {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        result = ::poll(&ready, 1, std::max<int>(0, static_cast<int>(left.count())));
    } while (result < 0 && errno == EINTR);
    ::close(exited);
    return result > 0;
}

// The same with a thread blocked in waitid(); WNOWAIT leaves the reaping to the caller.
bool EndedByWaiterThread(pid_t pid, std::chrono::milliseconds timeout) {
    siginfo_t now{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &now, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        now.si_pid == pid) {
        return true; // ended already: no thread needed, even with no time left
    }
    std::promise<void> ended;
    std::future<void> end = ended.get_future();
    std::thread waiter([pid, &ended] {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        ended.set_value();
    });
    const bool inTime = end.wait_for(timeout) == std::future_status::ready;
    if (!inTime) {
        ::kill(pid, SIGKILL); // which also lets the waiter return
    }
    waiter.join();
    return inTime;
}

} // namespace

ChildEnd ReapChild(pid_t pid, std::chrono::milliseconds timeout, ExitWatch watch) {
    bool pidFdAvailable = false;
    bool inTime = false;
    if (watch == ExitWatch::PidFdWhereAvailable) {
        inTime = EndedByPidFd(pid, timeout, pidFdAvailable);
    }
    if (!pidFdAvailable) {
        inTime = EndedByWaiterThread(pid, timeout);
    } else if (!inTime) {
        ::kill(pid, SIGKILL);
    }
    ChildEnd end;
    end.inTime = inTime;
    while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

} // namespace zarvo::testing
