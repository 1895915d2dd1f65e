// gone_pid.h - a process id that no process has any more, for stale lock files in tests.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::testing {

// Forks a child that ends at once and reaps it; call it before any other thread starts.
inline pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace zarvo::testing
