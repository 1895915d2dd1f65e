// The end of a child process, waited for with a bound and never by polling its state.
//
// A pidfd is the way when the kernel has one (Linux 5.3 and later, and not refused by a
// container's seccomp profile); without it a helper thread blocks in waitid() and hands the
// end over through a future, so the wait still blocks and still ends at its bound.
#pragma once

#include <chrono>
#include <sys/types.h>

namespace zarvo::testing {

enum class ExitWatch {
    PidFdWhereAvailable, // the pidfd, else the waiter thread
    WaiterThread,        // always the waiter thread
};

struct ChildEnd {
    int status = 0;      // as waitpid() gives it
    bool inTime = false; // false: it still ran after the bound and was killed
};

// Waits until pid ends or timeout passes; kills it with SIGKILL in the second case. Either
// way the child is reaped before this returns.
ChildEnd ReapChild(pid_t pid, std::chrono::milliseconds timeout,
                   ExitWatch watch = ExitWatch::PidFdWhereAvailable);

} // namespace zarvo::testing
