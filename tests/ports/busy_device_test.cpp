// A device that says it is ready and then has nothing to give or take, as a parallel printer
// port does (its driver has no poll support, so poll() always reports it ready, while a busy
// printer makes every non-blocking write fail with EAGAIN). Reads and writes must wait out
// their time bounds without spinning.
//
// The pseudo-terminal stands in for the port; a seccomp filter in a child process makes
// every read or write of it fail with EAGAIN while poll() still reports it ready.
#include "pty_pair.h"
#include "zarvo/ports/port.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::ports {
namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;
#endif

constexpr int kSkipped = 77;

// Every call of syscall nr on a descriptor above standard error fails with EAGAIN from now on.
bool RefuseBeyondStandardError(unsigned nr) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return kArch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

long Ms(std::chrono::nanoseconds duration) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

std::chrono::nanoseconds CpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct BusyCase {
    const char* name;
    unsigned syscall;
    PortAccess access;
};

void PrintTo(const BusyCase& c, std::ostream* out) {
    *out << c.name;
}

class BusyPortTest : public ::testing::TestWithParam<BusyCase> {};

TEST_P(BusyPortTest, WaitsOutItsBoundWithoutSpinning) {
    const BusyCase& c = GetParam();
    testing::PtyPair pty;
    pty.Send({'r'}); // so that poll() finds the line readable as well as writable
    std::unique_ptr<Port> port = CreateSystemPort();
    ASSERT_TRUE(port->OpenDevice(pty.path, c.access));
    port->Configure(std::nullopt);

    // The child runs the port layer, which allocates: sound because no other thread runs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!RefuseBeyondStandardError(c.syscall)) {
            ::_exit(kSkipped);
        }
        std::vector<std::uint8_t> chunk(128, 'h');
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = CpuTime();
        const std::size_t moved = c.syscall == __NR_write ? port->Write(chunk.data(), chunk.size())
                                                          : port->Read(chunk.data(), chunk.size());
        const long cpu = Ms(CpuTime() - cpuStart);
        const long wall = Ms(std::chrono::steady_clock::now() - wallStart);
        // Bit 0: a byte moved; bit 1: the bound was cut short; bit 2: it spun.
        const int faults = (moved != 0 ? 1 : 0) | (wall < 1330 ? 2 : 0) | (cpu > wall / 4 ? 4 : 0);
        ::_exit(faults);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "no seccomp filter can be installed here";
    }
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a byte moved through the refusing device";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "it gave up before 10 ms * 128 + 50";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "it spun on the CPU while it waited";
}

INSTANTIATE_TEST_SUITE_P(Calls, BusyPortTest,
                         ::testing::Values(BusyCase{"Write", __NR_write, PortAccess::WriteOnly},
                                           BusyCase{"Read", __NR_read, PortAccess::ReadOnly}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zarvo::ports
