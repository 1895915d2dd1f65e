// The test's way of running programs: waited for with a bound, with or without a pidfd, and
// a program that cannot be started reported at once.
#include "child_exit.h"
#include "tool_process.h"

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace zarvo::testing {
namespace {

using namespace std::chrono_literals;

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

struct ReapCase {
    const char* name;
    ExitWatch watch;
};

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
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 10s); // far below the sleep: the bound ended it, on a loaded machine too
}

INSTANTIATE_TEST_SUITE_P(Watches, ReapChildTest,
                         ::testing::Values(ReapCase{"PidFd", ExitWatch::PidFdWhereAvailable},
                                           ReapCase{"WaiterThread", ExitWatch::WaiterThread}),
                         [](const auto& info) { return info.param.name; });

TEST(ToolProcessTest, AProgramThatCannotRunEndsAtOnceWith127) {
    struct Case {
        const char* what;
        std::string program;
        std::string cwd;
    };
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
