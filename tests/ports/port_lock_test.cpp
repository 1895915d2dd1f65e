// Exclusive use of a port: the lock file every serial tool reads, and the flock on the device.
#include "gone_pid.h"
#include "pty_pair.h"
#include "zarvo/ports/port_lock.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::ports {
namespace {

using testing::PtyPair;

// Checks both halves of exclusive use: the lock file that PortLock writes and judges, and the
// flock that LockDevice puts on an open device. PortLockTest gives each test a pseudo-terminal and
// starts with no lock file for it; a test then writes one as another tool would, or takes one and
// tries again from a second process through InChild. ReadAll returns the file's whole text, or an
// empty string if it cannot be opened.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs body in a child process and returns its exit status. The child runs library code,
// which allocates: sound after fork only because this test program has no other thread then.
template <typename Body> int InChild(Body body) {
    const pid_t child = ::fork();
    // Ending here keeps the child from returning into the test, where it would destroy its copy of
    // a PortLock that the parent still holds.
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches neither the 0 nor the 1 that the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using zarvo::testing::GonePid;

// Takes everything before the last slash. Without a usable lock directory the path is empty, there
// is no slash to find, and the result is empty too.
std::string LockDirectory() {
    const std::string path = PortLock::LockFilePath("/dev/ttyS0");
    return path.substr(0, path.rfind('/'));
}

class PortLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (PortLock::LockFilePath(pty.path).empty()) {
            GTEST_SKIP() << "no writable lock directory on this machine";
        }
        lockPath = PortLock::LockFilePath(pty.path);
        // Pseudo-terminal numbers are used again, so a file left from an earlier run could carry
        // the same name.
        std::filesystem::remove(lockPath);
    }
    void TearDown() override { std::filesystem::remove(lockPath); }

    void WriteLockFile(const std::string& content) { std::ofstream(lockPath) << content; }

    PtyPair pty;
    std::string lockPath;
};

TEST(LockFilePathTest, NamesTheLockAsSerialToolsDo) {
    const std::string dir = LockDirectory();
    if (dir.empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    struct Case {
        const char* device;
        const char* name;
    };
    // The leading /dev/ is dropped and the slashes that remain become underscores, so /dev/pts/3
    // gives pts_3. /tmp/port has no such prefix and keeps its first slash as an underscore:
    // LCK.._tmp_port.
    for (const Case& c : {Case{"/dev/ttyS0", "LCK..ttyS0"}, Case{"/dev/pts/3", "LCK..pts_3"},
                          Case{"/dev/ttyUSB1", "LCK..ttyUSB1"},
                          Case{"/dev/serial/by-id/usb-x", "LCK..serial_by-id_usb-x"},
                          Case{"/tmp/port", "LCK.._tmp_port"}}) {
        EXPECT_EQ(PortLock::LockFilePath(c.device), dir + "/" + c.name) << c.device;
    }
    // Checked only where this process can write there; elsewhere a different directory is a valid
    // answer.
    if (::access("/var/lock", W_OK | X_OK) == 0) {
        EXPECT_EQ(dir, "/var/lock") << "Debian's lock directory, where QSerialPort looks first";
    }
}

TEST_F(PortLockTest, WritesTheFiveLineLockAndRemovesItOnRelease) {
    {
        // The inner block ends the lock's life before the last check, so the removal is seen to
        // come from its destructor.
        PortLock lock;
        ASSERT_TRUE(lock.TakeLockFile(pty.path));
        std::istringstream lines(ReadAll(lockPath));
        std::string pid, exe, host, machine, boot;
        std::getline(lines, pid);
        std::getline(lines, exe);
        std::getline(lines, host);
        std::getline(lines, machine);
        std::getline(lines, boot);
        EXPECT_EQ(pid, std::to_string(::getpid()));
        EXPECT_EQ(exe, "ports_tests");
        // One byte fewer is offered to gethostname, so the array ends in a zero even if a long
        // name is cut.
        char hostName[256] = {};
        ::gethostname(hostName, sizeof hostName - 1);
        EXPECT_EQ(host, hostName);
        // A boot id is a UUID in text form: 32 hex digits and 4 hyphens.
        EXPECT_EQ(boot.size(), 36u) << "a boot id " << boot;
        // Other users' tools must be able to read the process id, while only the owner may change
        // it.
        EXPECT_EQ(std::filesystem::status(lockPath).permissions(), std::filesystem::perms(0644));
        // The holder keeps an flock on its lock file.
        const int fd = ::open(lockPath.c_str(), O_RDONLY);
        // An flock belongs to the open file and not to the process, so a second open conflicts
        // even within the process that holds the lock.
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
    EXPECT_FALSE(std::filesystem::exists(lockPath));
}

TEST_F(PortLockTest, AnotherProcessCannotTakeAHeldLockFile) {
    PortLock lock;
    ASSERT_TRUE(lock.TakeLockFile(pty.path));
    // The child answers 1 if it got the lock. Its PortLock is a temporary that is gone before the
    // child ends, so the later attempt that succeeds leaves no lock file behind.
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 0);
    lock.Release();
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 1);
}

TEST_F(PortLockTest, HonoursTheLockFilesOfOtherLiveTools) {
    // A process that is certainly alive and whose program name is known, to be named in the lock
    // files below.
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        ::execlp("sleep", "sleep", "30", nullptr);
        ::_exit(127);
    }
    ASSERT_TRUE(std::filesystem::exists("/proc/" + std::to_string(sleeper)));
    ::usleep(100000); // let it become "sleep"
    const std::string pid = std::to_string(sleeper);
    struct Case {
        const char* what;
        std::string content;
        bool held;
    };
    // The id may be padded to ten characters, so 1234 gets six blanks in front, and it may lack a
    // newline. A live id is not enough when a name follows: "minicom" does not match the running
    // sleep, so that file is stale. With no name given, the live id alone decides.
    const Case cases[] = {
        {"QLockFile format", pid + "\nsleep\nhost\nid\nboot\n", true},
        {"UUCP format", std::string(10 - pid.size(), ' ') + pid + "\n", true},
        {"bare pid", pid, true},
        {"pid reused by another program", pid + "\nminicom\nhost\n", false},
        {"gone process", std::to_string(GonePid()) + "\nsercon\nhost\n", false},
    };
    for (const Case& c : cases) {
        WriteLockFile(c.content);
        // Released at the end of each pass, so no lock of ours stands in the way of the next row.
        PortLock lock;
        EXPECT_EQ(lock.TakeLockFile(pty.path), !c.held) << c.what;
        if (!c.held) {
            // The newline is part of the comparison, so our id 123 would not pass for a file that
            // says 1234.
            EXPECT_EQ(ReadAll(lockPath).substr(0, std::to_string(::getpid()).size() + 1),
                      std::to_string(::getpid()) + "\n")
                << c.what << ": the stale lock was replaced by ours";
        }
    }
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
}

TEST_F(PortLockTest, AnEmptyLockFileIsHeldWhileItsWriterMayStillFillItIn) {
    WriteLockFile("");
    EXPECT_FALSE(PortLock().TakeLockFile(pty.path)) << "just created";
    // An empty file names no process, so its age is what decides. Setting its time back a minute
    // spares the test the wait.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::filesystem::last_write_time(lockPath, old);
    EXPECT_TRUE(PortLock().TakeLockFile(pty.path)) << "left empty for a minute: stale";
}

TEST_F(PortLockTest, ALockFileSomeoneHoldsAnFlockOnIsHeldWhateverItSays) {
    WriteLockFile("garbage\n");
    // Reading is enough, as flock does not ask for write access.
    const int fd = ::open(lockPath.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The text names no process and would count as stale by itself; the flock alone makes the file
    // held.
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 0);
    ::close(fd);
    // Without the flock the garbage is stale.
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 1);
}

TEST_F(PortLockTest, TheDeviceFlockExcludesEveryOtherOpen) {
    // Two separate opens, and so two owners as far as flock is concerned, although both are in
    // this process.
    const int first = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    const int second = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(PortLock::LockDevice(first));
    EXPECT_FALSE(PortLock::LockDevice(second));
    // The child opens the terminal anew. The descriptor it inherits as first shares the parent's
    // lock, and locking that one again would succeed.
    EXPECT_EQ(InChild([&] {
                  const int fd = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
                  return PortLock::LockDevice(fd) ? 1 : 0;
              }),
              0);
    ::close(first);
    // Closing the last descriptor of an open file drops its flock. The child's inherited copy is
    // gone as well, because InChild waited for it to end.
    EXPECT_TRUE(PortLock::LockDevice(second));
    ::close(second);
}

} // namespace
} // namespace zarvo::ports
