// Exclusive use of a port: the lock file every serial tool reads, and the flock on the device.
#include "gone_pid.h"
#include "pty_pair.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/ports/port_report.h"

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
#include <vector>

namespace zarvo::ports {
namespace {

using testing::PtyPair;

// A path that cannot be opened gives an empty string: the stream insertion copies nothing from a
// closed buffer and does not throw. A missing lock file therefore shows up as a failed comparison
// in the test that asked for it.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs body in a child process and returns its exit status. The child runs library code,
// which allocates: sound after fork only because this test program has no other thread then.
template <typename Body> int InChild(Body body) {
    // The child gets copies of the parent's descriptors, but a file it opens itself is a new open
    // file description. That is why an flock the parent holds refuses the child here just as it
    // would refuse an unrelated process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which neither answer of the bodies below (0 or 1) can
    // equal. A crash in the child thus fails the test, whichever answer it expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using zarvo::testing::GonePid;

// The directory is cut from a real lock path: "/var/lock/LCK..ttyS0" gives "/var/lock". When there
// is no lock directory the path is empty, rfind finds nothing and the result is empty too, which
// the caller takes as its reason to skip.
std::string LockDirectory() {
    const std::string path = PortLock::LockFilePath("/dev/ttyS0");
    return path.substr(0, path.rfind('/'));
}

class PortLockTest : public ::testing::Test {
protected:
    // A skip here leaves lockPath empty and the test body does not run, yet googletest still calls
    // TearDown. Removing an empty path finds no file and does no harm.
    void SetUp() override {
        if (PortLock::LockFilePath(pty.path).empty()) {
            GTEST_SKIP() << "no writable lock directory on this machine";
        }
        lockPath = PortLock::LockFilePath(pty.path);
        std::filesystem::remove(lockPath);
    }
    void TearDown() override { std::filesystem::remove(lockPath); }

    // The temporary stream is closed at the end of the statement, so the content is in the file
    // before the next line of a test runs. It truncates what was there and leaves no flock behind,
    // so the content and age of the file must decide whether the lock counts as held.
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
    // The expected names drop a leading "/dev/" and turn the slashes that remain into underscores:
    // /dev/pts/3 becomes pts_3. A path outside /dev keeps its first slash as an underscore, so
    // /tmp/port becomes _tmp_port.
    for (const Case& c : {Case{"/dev/ttyS0", "LCK..ttyS0"}, Case{"/dev/pts/3", "LCK..pts_3"},
                          Case{"/dev/ttyUSB1", "LCK..ttyUSB1"},
                          Case{"/dev/serial/by-id/usb-x", "LCK..serial_by-id_usb-x"},
                          Case{"/tmp/port", "LCK.._tmp_port"}}) {
        EXPECT_EQ(PortLock::LockFilePath(c.device), dir + "/" + c.name) << c.device;
    }
    // The directory is checked just where this user may create files in it, which takes both write
    // and search permission; elsewhere another directory may rightly be chosen.
    if (::access("/var/lock", W_OK | X_OK) == 0) {
        EXPECT_EQ(dir, "/var/lock") << "Debian's lock directory, where QSerialPort looks first";
    }
}

TEST_F(PortLockTest, WritesTheFiveLineLockAndRemovesItOnRelease) {
    {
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
        // This is the name of the test program itself, so renaming its build target means changing
        // this line.
        EXPECT_EQ(exe, "ports_tests");
        // The array starts as zeros and gethostname is told of one byte less, so the name ends in
        // a zero byte even if it was cut short.
        char hostName[256] = {};
        ::gethostname(hostName, sizeof hostName - 1);
        EXPECT_EQ(host, hostName);
        EXPECT_EQ(boot.size(), 36u) << "a boot id " << boot;
        EXPECT_EQ(std::filesystem::status(lockPath).permissions(), std::filesystem::perms(0644));
        // The holder keeps an flock on its lock file.
        const int fd = ::open(lockPath.c_str(), O_RDONLY);
        // flock belongs to the open file description, not to the process, so this second open is
        // refused although the same process holds the lock.
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
    // Nothing called Release: leaving the block destroyed the PortLock, and that alone has to
    // remove the file.
    EXPECT_FALSE(std::filesystem::exists(lockPath));
}

TEST_F(PortLockTest, AnotherProcessCannotTakeAHeldLockFile) {
    PortLock lock;
    ASSERT_TRUE(lock.TakeLockFile(pty.path));
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 0);
    lock.Release();
    // The child's temporary PortLock is destroyed before its body returns, so the lock file it
    // took is gone again when the child leaves through _exit.
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 1);
}

TEST_F(PortLockTest, HonoursTheLockFilesOfOtherLiveTools) {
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
    // A file that names a program is held while the pid lives and runs that program; the sleeper
    // is "sleep", so "minicom" on the same pid is stale. A file with a bare number has the pid
    // alone to go by. The UUCP form pads the pid to ten characters: six spaces before 1234.
    const Case cases[] = {
        {"QLockFile format", pid + "\nsleep\nhost\nid\nboot\n", true},
        {"UUCP format", std::string(10 - pid.size(), ' ') + pid + "\n", true},
        {"bare pid", pid, true},
        {"pid reused by another program", pid + "\nminicom\nhost\n", false},
        {"gone process", std::to_string(GonePid()) + "\nsercon\nhost\n", false},
    };
    for (const Case& c : cases) {
        WriteLockFile(c.content);
        PortLock lock;
        EXPECT_EQ(lock.TakeLockFile(pty.path), !c.held) << c.what;
        if (!c.held) {
            // One character more than the pid is compared, so the line end has to follow it. With
            // pid 4321 the first five characters must be "4321\n"; a file starting with 43210
            // would not pass.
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
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    // Backdating the file stands in for waiting a minute. The age at which an empty file turns
    // stale must lie between just created and one minute for both checks to hold.
    std::filesystem::last_write_time(lockPath, old);
    EXPECT_TRUE(PortLock().TakeLockFile(pty.path)) << "left empty for a minute: stale";
}

TEST_F(PortLockTest, ALockFileSomeoneHoldsAnFlockOnIsHeldWhateverItSays) {
    WriteLockFile("garbage\n");
    const int fd = ::open(lockPath.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The child inherits a copy of fd, which shares the parent's flock. That copy ends with the
    // child, so the close that follows drops the last reference and with it the lock.
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 0);
    ::close(fd);
    // Without the flock the garbage is stale.
    EXPECT_EQ(InChild([&] { return PortLock().TakeLockFile(pty.path) ? 1 : 0; }), 1);
}

// Anyone may put a pipe, a link or a device in the world-writable lock directory. None of
// them is a lock: it is never opened to be read (a pipe would hold the open for ever), it is
// removed like a stale lock file, and what it was is said.
TEST(PlantedLockTest, WhatIsNoFileInTheLocksPlaceIsRemovedAndSaid) {
    // mkdtemp writes the chosen name over the six X characters, so this has to be an array of the
    // test's own and not a pointer to a literal.
    char folder[] = "/tmp/zarvo-planted-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    PtyPair pty;
    const std::string device = std::string(folder) + "/port"; // a name of the test's own
    ASSERT_EQ(::symlink(pty.path.c_str(), device.c_str()), 0);
    const std::string lockPath = PortLock::LockFilePath(device);
    if (lockPath.empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    const std::string pipe = std::string(folder) + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // plant returns 0 on success, as mkfifo and symlink do. It is a plain function pointer, to
    // which a lambda converts as long as it captures nothing; that is why the pipe's path is
    // passed in as an argument.
    const struct {
        const char* what;
        int (*plant)(const std::string& lock, const std::string& pipe);
        std::string said;
    } cases[] = {
        {"a named pipe", [](auto& lock, auto&) { return ::mkfifo(lock.c_str(), 0644); },
         " was a named pipe, not a regular file: removed"},
        {"a link to a missing file",
         [](auto& lock, auto&) { return ::symlink("/nonexistent-zarvo", lock.c_str()); },
         " was a symbolic link to /nonexistent-zarvo, not a regular file: removed"},
        {"a link to a pipe",
         [](auto& lock, auto& pipe) { return ::symlink(pipe.c_str(), lock.c_str()); },
         " was a symbolic link to " + pipe + ", not a regular file: removed"},
        {"a link to a device",
         [](auto& lock, auto&) { return ::symlink("/dev/zero", lock.c_str()); },
         " was a symbolic link to /dev/zero, not a regular file: removed"},
    };
    std::vector<std::string> said;
    // The reporter keeps a reference to said, so it has to be taken out again before said goes out
    // of scope.
    SetPortReporter([&said](std::string_view line) { said.emplace_back(line); }, false);
    for (const auto& planted : cases) {
        SCOPED_TRACE(planted.what);
        said.clear();
        ASSERT_EQ(planted.plant(lockPath, pipe), 0);
        ::alarm(20); // a hang ends the test program instead of the run
        PortLock lock;
        EXPECT_TRUE(lock.TakeLockFile(device));
        ::alarm(0);
        // Comparing the whole vector checks the number of lines as well as the text: a second
        // message about the same lock file would fail.
        EXPECT_EQ(said, std::vector<std::string>{"port: lock file " + lockPath + planted.said});
        struct stat taken {};
        // lstat does not follow links, so a link left in place would be seen as a link and not as
        // the file it points to.
        EXPECT_EQ(::lstat(lockPath.c_str(), &taken), 0);
        EXPECT_TRUE(S_ISREG(taken.st_mode)) << "the port's own lock took the place";
        // The lock file has to go before the next round, because mkfifo and symlink fail when the
        // name already exists.
        lock.Release();
    }

    // A folder cannot be unlinked: the device's flock alone guards the port, as for a stale
    // file that stays.
    ASSERT_EQ(::mkdir(lockPath.c_str(), 0755), 0);
    said.clear();
    PortLock lock;
    EXPECT_TRUE(lock.TakeLockFile(device));
    // "Is a directory" is the text of EISDIR, the error Linux gives for unlink on a folder.
    EXPECT_EQ(said, std::vector<std::string>{"port: lock file " + lockPath +
                                             " is a folder, not a regular file, and cannot be "
                                             "removed: Is a directory; the port is used while "
                                             "nobody holds the device's flock"});
    SetPortReporter(nullptr, false);
    ::rmdir(lockPath.c_str());
    std::filesystem::remove_all(folder);
}

TEST_F(PortLockTest, TheDeviceFlockExcludesEveryOtherOpen) {
    // Two opens in one process give two open file descriptions, which compete for the flock like
    // two programs. O_NOCTTY keeps the test program from gaining the pseudo-terminal as its
    // controlling terminal.
    const int first = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    const int second = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(PortLock::LockDevice(first));
    EXPECT_FALSE(PortLock::LockDevice(second));
    EXPECT_EQ(InChild([&] {
                  const int fd = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
                  return PortLock::LockDevice(fd) ? 1 : 0;
              }),
              0);
    ::close(first);
    EXPECT_TRUE(PortLock::LockDevice(second));
    ::close(second);
}

} // namespace
} // namespace zarvo::ports
