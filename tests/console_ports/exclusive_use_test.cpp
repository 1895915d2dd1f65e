// While one program holds a port, no other opens it, whichever way the holder locks it.
#include "gone_pid.h"
#include "port_tool_fixture.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::testing {
namespace {

// sercon names the port COM1 and parcon LPT1, but in these tests both reach the same printer, so
// each tool can shut the other out.
const std::string kCom1Refused = "Could not open COM1:\nPrinter not found on port COM1:\n";
const std::string kLpt1Refused = "Could not open LPT1:\nPrinter not found on port LPT1:\n";

// The holder never gets the 99 that leaves the function menu, so it stays alive with the port open
// while the other two runs try and fail.
TEST_F(PortToolTest, TwoToolsExcludeEachOtherUntilTheFirstLetsGo) {
    auto holder = Start(Tool::Sercon);
    holder->Send("2\n1\n1\nfirst\n"); // sercon keeps the port of a write open
    // The function menu after the text prompt shows that the write is done. Starting the others
    // earlier would race with the holder's own open.
    ASSERT_TRUE(holder->WaitForOutput(kEnterText + kFunctionMenu, kShort));

    const ToolResult sercon = Run(Tool::Sercon, "2\n1\n1\nsecond\n99\n");
    EXPECT_NE(sercon.output.find(kCom1Refused), std::string::npos) << sercon.output;
    const ToolResult parcon = Run(Tool::Parcon, "2\n1\n1\nthird\n99\n");
    EXPECT_NE(parcon.output.find(kLpt1Refused), std::string::npos) << parcon.output;

    // The port has to be free once the holder has ended, which the next run shows by opening it.
    EXPECT_EQ(holder->Finish(), 0);
    const ToolResult after = Run(Tool::Parcon, "2\n1\n1\nfourth\n99\n");
    EXPECT_EQ(after.output.find("Could not open"), std::string::npos) << after.output;
    // 11 is the 5 bytes of "first" plus the 6 of "fourth". The refused "second" and "third" must
    // not have reached the printer.
    EXPECT_EQ(Received(11), "firstfourth");
}

// SIGINT, SIGTERM and SIGHUP end sercon as before, and its lock file goes with it.
TEST_F(PortToolTest, ASignalThatEndsSerconTakesItsLockFileAlong) {
    const std::string lockFile = LockFileOf(printer);
    if (lockFile.empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    // A signal ends the holder, so each round starts a fresh one.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        auto holder = Start(Tool::Sercon);
        holder->Send("2\n1\n1\nfirst\n"); // sercon keeps the port of a write open
        ASSERT_TRUE(holder->WaitForOutput(kEnterText + kFunctionMenu, kShort));
        // Proves that the lock file exists and names the holder before the signal. Without it, the
        // absence checked at the end would prove nothing.
        ASSERT_EQ(LockHolder(printer), holder->Pid());
        ::kill(holder->Pid(), signal);
        // Finish() gives -1 for a process ended by a signal, against 0 for a normal end.
        EXPECT_EQ(holder->Finish(), -1) << "ended by the signal, as before";
        EXPECT_FALSE(std::filesystem::exists(lockFile));
    }
}

// The other program's lock, set up by the test itself.
enum class OtherLock { DeviceFlock, LiveLockFile, StaleLockFile, UucpLockFile };

// The test process plays the other program: it takes one kind of lock and keeps it while the two
// tools run as separate processes.
class ForeignLockTest : public PortToolTest, public ::testing::WithParamInterface<OtherLock> {
protected:
    // Closing a descriptor releases the flock held through it. The lock file is removed before the
    // base class tears down, while printer is still there to name it.
    void TearDown() override {
        if (deviceFd_ >= 0) {
            ::close(deviceFd_);
        }
        if (lockFd_ >= 0) {
            ::close(lockFd_);
        }
        std::filesystem::remove(LockFileOf(printer));
        PortToolTest::TearDown();
    }

    // Returns void because the ASSERT_ macros can only be used in functions that do.
    void Take(OtherLock kind) {
        const std::string lockFile = LockFileOf(printer);
        switch (kind) {
        case OtherLock::DeviceFlock:
            // O_NOCTTY keeps the opened terminal from becoming the controlling terminal of the
            // test process.
            deviceFd_ = ::open(printer.DevicePath().c_str(), O_RDWR | O_NOCTTY);
            // LOCK_NB makes a lock that is already taken fail at once instead of blocking the
            // test.
            ASSERT_EQ(::flock(deviceFd_, LOCK_EX | LOCK_NB), 0);
            break;
        case OtherLock::LiveLockFile: {
            // As a windowed tester does: this process, with an flock on the file.
            std::ofstream(lockFile) << ::getpid() << "\nconsole_ports_tests\nhost\nid\nboot\n";
            // The temporary stream above is closed at the end of its statement, so the content is
            // on file before the lock is taken. A read-only descriptor is enough for flock.
            lockFd_ = ::open(lockFile.c_str(), O_RDONLY);
            ASSERT_EQ(::flock(lockFd_, LOCK_EX | LOCK_NB), 0);
            break;
        }
        case OtherLock::UucpLockFile: {
            char line[16];
            // The pid is right-aligned in ten columns: 1234 becomes six spaces, the digits and a
            // line break, 11 characters that fit the buffer with the terminator. No flock is
            // taken, so the pid of a running process alone must keep the tools out.
            std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(::getpid()));
            std::ofstream(lockFile) << line;
            break;
        }
        case OtherLock::StaleLockFile: {
            // Has the same five lines as the live file but carries the pid from GonePid(), and no
            // flock is held on it.
            std::ofstream(lockFile) << GonePid() << "\nsercon\nhost\nid\nboot\n";
            break;
        }
        }
    }

    // -1 means not opened, so TearDown closes only what Take opened.
    int deviceFd_ = -1;
    int lockFd_ = -1;
};

// Runs both tools in turn against the same foreign lock, so neither may get past a live one.
TEST_P(ForeignLockTest, OpensOnlyWhenTheOtherLockIsStale) {
    if (LockFileOf(printer).empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    Take(GetParam());
    const bool stale = GetParam() == OtherLock::StaleLockFile;
    for (Tool tool : {Tool::Sercon, Tool::Parcon}) {
        const ToolResult result = Run(tool, "2\n1\n1\nx\n99\n");
        const std::string& refused = tool == Tool::Sercon ? kCom1Refused : kLpt1Refused;
        // The left side is true when no refusal was printed, which must be so exactly when the
        // lock is stale.
        EXPECT_EQ(result.output.find(refused) == std::string::npos, stale)
            << ToolName(tool) << ":\n"
            << result.output;
    }
    // With a stale lock each tool writes one x, hence two bytes; otherwise nothing may arrive.
    EXPECT_EQ(Received(stale ? 2 : 0), stale ? "xx" : "");
}

INSTANTIATE_TEST_SUITE_P(Locks, ForeignLockTest,
                         ::testing::Values(OtherLock::DeviceFlock, OtherLock::LiveLockFile,
                                           OtherLock::UucpLockFile, OtherLock::StaleLockFile),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name, so it has to be
                             // unique and made of letters, digits or underscores.
                             switch (info.param) {
                             case OtherLock::DeviceFlock:
                                 return "DeviceFlock";
                             case OtherLock::LiveLockFile:
                                 return "LiveLockFile";
                             case OtherLock::UucpLockFile:
                                 return "UucpLockFile";
                             case OtherLock::StaleLockFile:
                                 return "StaleLockFile";
                             }
                             // Needed because the compiler does not take a switch over an enum as
                             // covering every value.
                             return "";
                         });

// parcon asks for read access in a read pass and write access in a write pass: a device
// that allows only one of them opens only in that kind of pass. File permissions stand in
// for such a device; as root they bind only once the tool runs as another user.
class AccessModeTest : public PortToolTest {
protected:
    void SetUp() override {
        PortToolTest::SetUp();
        ::chmod(workDir.c_str(), 0755);
        device = workDir + "/lp";
        // A regular file with known content takes the place of the device, so a read pass has two
        // bytes to list.
        std::ofstream(device) << "AB";
        // Root passes the permission checks whatever the mode says, so the tool then has to run
        // under another user.
        if (::geteuid() == 0) {
            if (::access("/usr/bin/setpriv", X_OK) != 0) {
                GTEST_SKIP() << "running as root without setpriv to drop to another user";
            }
            if (!NobodyCanRun(PARCON_PATH)) {
                GTEST_SKIP() << "running as root, and user nobody cannot reach " << PARCON_PATH;
            }
            // The modes used here, 0200 and 0400, grant access to the owner alone, so the file
            // must belong to the user the tool runs as.
            ASSERT_EQ(::chown(device.c_str(), kNobody, kNobody), 0);
            prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
    }

    // Tries the change of user in a child, because the test process could not take its root rights
    // back. The group goes first, since after setuid() the right to change it is gone.
    static bool NobodyCanRun(const char* program) {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            ::_exit(dropped && ::access(program, X_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Sets the mode anew for each run. The exit status must be 0 even when the open is refused, as
    // the tool goes back to its menu.
    ToolResult RunParcon(std::string_view input, mode_t mode) {
        ::chmod(device.c_str(), mode);
        // prefix is empty for an ordinary user and holds the setpriv command for root, so the same
        // call serves both.
        std::vector<std::string> argv = prefix;
        argv.push_back(PARCON_PATH);
        ToolResult result = RunTool(argv, {"ZARVO_LPT1=" + device}, input, workDir);
        EXPECT_EQ(result.status, 0) << result.output;
        return result;
    }

    std::string Content() {
        std::ifstream in(device);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must match the ids given to setpriv in SetUp.
    static constexpr uid_t kNobody = 65534;
    std::string device;
    std::vector<std::string> prefix;
};

TEST_F(AccessModeTest, AWriteOnlyDeviceFailsToOpenInAReadPass) {
    // 0200 lets the owner write but not read. The input picks the read function and the port, then
    // leaves with 99.
    const ToolResult read = RunParcon("1\n1\n99\n", 0200);
    EXPECT_EQ(read.output,
              kParconBanner + kFunctionMenu + kParconPortMenu + kLpt1Refused + kFunctionMenu);
    const ToolResult write = RunParcon("2\n1\n1\nCD\n99\n", 0200);
    EXPECT_EQ(write.output.find("Could not open"), std::string::npos) << write.output;
    EXPECT_EQ(Content(), "CD");
}

TEST_F(AccessModeTest, AReadOnlyDeviceFailsToOpenInAWritePass) {
    // 0400 lets the owner read but not write.
    const ToolResult write = RunParcon("2\n1\n1\nCD\n99\n", 0400);
    // The refusal comes after the text prompt, so parcon opens the port only once it has the text
    // to write.
    EXPECT_EQ(write.output, kParconBanner + kFunctionMenu + kParconPortMenu + kWriteMenu +
                                kEnterText + kLpt1Refused + kFunctionMenu);
    const ToolResult read = RunParcon("1\n1\n99\n", 0400);
    EXPECT_EQ(read.output, kParconBanner + kFunctionMenu + kParconPortMenu +
                               ReplyListing({'A', 'B'}) + kFunctionMenu);
    // The refused write must leave the content as SetUp wrote it.
    EXPECT_EQ(Content(), "AB");
}

} // namespace
} // namespace zarvo::testing
