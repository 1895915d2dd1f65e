// timerfd_reader - the anchor of read_deadline_bench: the plainest read with a kernel-kept
// deadline. It opens a pseudo-terminal nobody writes to and, RUNS times, waits for a byte or a
// timerfd set to DEADLINE_MS from now, whichever comes first (always the timer). For each run
// it prints how late the wait ended in ms, then "cpu" and the CPU time of all the waits in ms.
//
//   timerfd_reader RUNS DEADLINE_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdlib.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long ns = 0;
    stat >> ns;
    return ns / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: timerfd_reader RUNS DEADLINE_MS\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const auto wait = std::chrono::milliseconds(std::atoi(argv[2]));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("timerfd_reader: pseudo-terminal");
        return 1;
    }
    const int line = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK);
    if (line < 0 || timer < 0) {
        std::perror("timerfd_reader");
        return 1;
    }
    double cpu = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuBefore = ThreadCpuMs();
        const auto deadline = Clock::now() + wait;
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                .count();
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
        pollfd watched[2] = {{line, POLLIN, 0}, {timer, POLLIN, 0}};
        while (poll(watched, 2, -1) < 0) {
        }
        const auto ended = Clock::now();
        cpu += ThreadCpuMs() - cpuBefore;
        std::printf("%.4f\n", std::chrono::duration<double, std::milli>(ended - deadline).count());
    }
    std::printf("cpu %.4f\n", cpu);
    return 0;
}
