// The test's way of running programs: waited for with a bound, with or without a pidfd, and
// a program that cannot be started reported at once.
#include "child_exit.h"
#include "tool_process.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zarvo::testing {
namespace {

using namespace std::chrono_literals;

// args is taken by value because posix_spawn wants writable char pointers; the copy lives until
// the call has returned.
pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// One way for ReapChild to notice the end of a child. The suite runs each test below once per way,
// and name becomes the suffix of the test's name.
struct ReapCase {
    const char* name;
    ExitWatch watch;
};

// GoogleTest finds this function by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const ReapCase& c, std::ostream* out) {
    *out << c.name;
}

class ReapChildTest : public ::testing::TestWithParam<ReapCase> {};

TEST_P(ReapChildTest, GivesTheExitStatusOfAChildThatEnds) {
    const ChildEnd end =
        ReapChild(Spawn({"/bin/sh", "-c", "sleep 0.1; exit 3"}), 20s, GetParam().watch);
    EXPECT_TRUE(end.inTime);
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 3);
}

TEST_P(ReapChildTest, GivesTheStatusOfAChildThatEndedBeforeTheWait) {
    const pid_t child = Spawn({"/bin/sh", "-c", "exit 5"});
    // WNOWAIT waits for the end but leaves the child to be reaped, so ReapChild can still collect
    // the status. The child has surely ended by then, which is why a bound of 0 ms must be enough.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const ChildEnd end = ReapChild(child, 0ms, GetParam().watch);
    EXPECT_TRUE(end.inTime);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 5);
}

TEST_P(ReapChildTest, KillsAChildThatOutlivesTheBound) {
    const auto start = std::chrono::steady_clock::now();
    const ChildEnd end = ReapChild(Spawn({"/bin/sleep", "30"}), 300ms, GetParam().watch);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(end.inTime);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL);
    // The lower limit shows that the child was given its full 300 ms before the kill.
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 10s); // far below the sleep: the bound ended it, on a loaded machine too
}

INSTANTIATE_TEST_SUITE_P(Watches, ReapChildTest,
                         ::testing::Values(ReapCase{"PidFd", ExitWatch::PidFdWhereAvailable},
                                           ReapCase{"WaiterThread", ExitWatch::WaiterThread}),
                         [](const auto& info) { return info.param.name; });

// From now on pidfd_open fails with ENOSYS, as on a kernel before 5.3 or in a container whose
// seccomp profile refuses it.
bool RefusePidfdOpen() {
    // The first statement loads the system call number. On a match the jump skips nothing and
    // reaches the ENOSYS return; otherwise it skips one statement and reaches the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The kernel lets an unprivileged process install a filter only after no_new_privs is set, so
    // the order matters. The last call checks that the refusal really takes effect.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
           ::syscall(SYS_pidfd_open, ::getpid(), 0) < 0 && errno == ENOSYS;
}

// Checks made in the forked child would not reach the parent's test results, so the child reports
// by its exit status: bit 1 for a wrong status, bit 2 for a slow end, 0 when both are right.
TEST(ToolProcessTest, SeesTheEndAtOnceWherePidfdOpenIsRefused) {
    constexpr int kSkipped = 77;
    // The filter binds the child for good, so the run happens there; no other thread runs
    // in this test program at the fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!RefusePidfdOpen()) {
            ::_exit(kSkipped);
        }
        ToolProcess tool({"/bin/sh", "-c", "sleep 0.2; exit 4"}, {});
        const auto start = std::chrono::steady_clock::now();
        const int status = tool.Finish(20s);
        // The child sleeps 0.2 s and the bound is 20 s, so an end before 10 s means the exit was
        // noticed and the bound not waited out.
        const bool prompt = std::chrono::steady_clock::now() - start < 10s;
        ::_exit((status == 4 ? 0 : 1) | (prompt ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "no seccomp filter can be installed here";
    }
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the tool's exit status was lost";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "it waited out the whole bound";
}

TEST(ToolProcessTest, AProgramThatCannotRunEndsAtOnceWith127) {
    struct Case {
        const char* what;
        std::string program;
        std::string cwd;
    };
    // In the second case /bin/true is there to run, so the 127 comes from the folder that cannot
    // be entered.
    const Case cases[] = {{"missing program", "/nonexistent/zarvo-tool", ""},
                          {"missing folder", "/bin/true", "/nonexistent/zarvo-folder"}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        ToolProcess tool({c.program}, {}, c.cwd);
        EXPECT_EQ(tool.Finish(), 127) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.what;
    }
}

} // namespace
} // namespace zarvo::testing
