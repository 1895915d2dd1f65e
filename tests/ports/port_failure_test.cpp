// The one-line reasons of port failures, against real devices, lock files and flocks.
#include "lock_holder.h"
#include "pty_pair.h"
#include "zarvo/ports/port_failure.h"
#include "zarvo/ports/port_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

using testing::PtyPair;

// The generic category reads the number as an errno value, so its message is the system's text,
// such as "No such file or directory" for ENOENT.
std::error_code Errno(int code) {
    return {code, std::generic_category()};
}

// Linux cuts this name to 15 characters, so a long program name would not match its file name. The
// test reads it here to expect the same form as the kernel gives.
std::string OwnName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// An empty device and a code of 0 are valid input: the first leaves the device out of the message,
// the second the reason.
struct PlainCase {
    const char* portName;
    const char* device;
    const char* action;
    int code;
    const char* expected;
};

// Names the case in the test's name: port, action, device and error, as
// "COM1: open /dev/ttyS0 ENOENT".
void PrintTo(const PlainCase& c, std::ostream* out) {
    // strerrorname_np returns null for a number it does not know, which is printed as a question
    // mark below.
    const char* error = c.code != 0 ? ::strerrorname_np(c.code) : "no-error";
    *out << c.portName << ' ' << c.action << ' ' << (*c.device != '\0' ? c.device : "(no device)")
         << ' ' << (error != nullptr ? error : "?");
}

class PlainReasonTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainReasonTest, NamesPortActionDeviceAndReason) {
    const PlainCase& c = GetParam();
    EXPECT_EQ(DescribePortFailure(c.portName, c.device, c.action, Errno(c.code)), c.expected);
}

// The output has one colon after the port whether or not the name came with one, as LPT2 shows.
// The hint about --list-ports follows ENOENT on open, while EIO and ENOTTY end with the system's
// text.
INSTANTIATE_TEST_SUITE_P(
    Reasons, PlainReasonTest,
    ::testing::Values(
        PlainCase{"COM1:", "/dev/zarvo-missing", "open", ENOENT,
                  "COM1: cannot open /dev/zarvo-missing: No such file or directory; see "
                  "--list-ports"},
        PlainCase{"LPT2", "/dev/usb/lp0", "write", EIO,
                  "LPT2: cannot write /dev/usb/lp0: Input/output error"},
        PlainCase{"COM3:", "/dev/ttyUSB1", "read", EIO,
                  "COM3: cannot read /dev/ttyUSB1: Input/output error"},
        PlainCase{"COM2:", "/dev/ttyS1", "configure", ENOTTY,
                  "COM2: cannot configure /dev/ttyS1: Inappropriate ioctl for device"},
        PlainCase{"COM1:", "", "open", ENOENT,
                  "COM1: cannot open: No such file or directory; see --list-ports"},
        PlainCase{"COM1:", "/dev/ttyS0", "open", 0, "COM1: cannot open /dev/ttyS0"},
        // A device from a port map or a variable is shown with its controls escaped.
        PlainCase{"COM1:", "/dev/tty\x1b[2J", "open", ENOENT,
                  "COM1: cannot open /dev/tty\\x1b[2J: No such file or directory; see "
                  "--list-ports"}));

TEST(PermissionReasonTest, NamesTheOwningGroupAndTheCommand) {
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) {
        GTEST_SKIP() << "no group dialout on this machine";
    }
    // A plain file stands in for the device: the message depends on the group that owns the path,
    // and the error is handed in, so nothing has to be refused for real.
    const std::string device =
        (std::filesystem::temp_directory_path() / ("zarvo-denied-" + std::to_string(::getpid())))
            .string();
    std::ofstream(device).put('x');
    // The uid of -1 leaves the owner as it is and changes the group alone. An ordinary user can do
    // this only as a member of dialout.
    ASSERT_EQ(::chown(device.c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0)
        << "the test needs to give a file to group dialout";
    EXPECT_EQ(DescribePortFailure("COM1:", device, "open", Errno(EACCES)),
              "COM1: cannot open " + device +
                  ": Permission denied; the device belongs to group dialout: sudo usermod -aG "
                  "dialout $USER, then log in again");
    std::filesystem::remove(device);
}

// Each test gets a new pseudo-terminal and the path where its lock file would be. The path is
// empty when there is no lock directory to use, and the tests that plant a lock file are then
// skipped.
class BusyReasonTest : public ::testing::Test {
protected:
    void SetUp() override { lockPath = PortLock::LockFilePath(pty.path); }
    // Removes the lock file or pipe that a test planted, so that it cannot name a holder for a
    // later user of the same terminal.
    void TearDown() override {
        if (!lockPath.empty()) {
            std::filesystem::remove(lockPath);
        }
    }
    PtyPair pty;
    std::string lockPath;
};

TEST_F(BusyReasonTest, NamesTheFlockHolder) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
    const int holder = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // No lock file is planted, so the holder can be learned only from the flock, and that is this
    // very process. The system's text is taken from message() because its wording belongs to the C
    // library.
    EXPECT_EQ(DescribePortFailure("COM1:", pty.path, "lock", Errno(EWOULDBLOCK)),
              "COM1: cannot lock " + pty.path + ": " + Errno(EWOULDBLOCK).message() +
                  "; in use by process " + std::to_string(::getpid()) + " (" + OwnName() +
                  "): close that program first");
    ::close(holder);
}

TEST_F(BusyReasonTest, NamesTheLiveProcessOfTheLockFile) {
    if (lockPath.empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    // The file holds the process id on its first line and a program name on its second. The name
    // expected below is that of the running process, so other-tool must not be believed.
    std::ofstream(lockPath) << ::getpid() << "\n/usr/bin/other-tool\n";
    const auto holder = FindLockHolder(pty.path);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, ::getpid());
    EXPECT_EQ(holder->name, OwnName());
}

// A pipe in the lock file's place names nobody, and asking it must not wait for a writer:
// the holder of the device's flock is named instead.
TEST_F(BusyReasonTest, APipeAsTheLockFileIsPassedOverForTheFlockHolder) {
    if (lockPath.empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0644), 0);
    // The flock gives the search a second place to find a holder once the pipe has been passed
    // over.
    const int holder = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ::alarm(20); // a hang ends the test program instead of the run
    const auto found = FindLockHolder(pty.path);
    ::alarm(0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, ::getpid());
    ::close(holder);
}

TEST_F(BusyReasonTest, DeadProcessInTheLockFileIsNoHolder) {
    if (lockPath.empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    // The child must be reaped before its number is used: until waitpid returns, an ended child
    // still holds its process id.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    std::ofstream(lockPath) << child << "\nsertester2\n";
    EXPECT_FALSE(FindLockHolder(pty.path).has_value());
    // With no live holder to name, the message falls back to "another program" and gives no
    // process id.
    EXPECT_EQ(DescribePortFailure("COM1:", pty.path, "open", Errno(EBUSY)),
              "COM1: cannot open " + pty.path +
                  ": Device or resource busy; in use by another program");
}

TEST_F(BusyReasonTest, FlockOfAnotherProcessIsFoundByInode) {
    // The pipe carries one byte from the child, which tells whether it got the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child opens the terminal itself, so the lock belongs to its own open file and to its
        // process id, not to the parent's.
        const int fd = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
        const char ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // This read blocks until the child has tried the lock. Without it the search could run too
    // early and find no holder.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // The search has to come before the kill, because the child's lock is released when the child
    // ends.
    const auto holder = FindLockHolder(pty.path);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Checked after the child is reaped and the pipe closed, so a failure here leaves no paused
    // process behind.
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, child);
}

} // namespace
} // namespace zarvo::ports
