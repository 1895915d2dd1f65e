// Why a port call failed, as the port layer keeps it for the caller, and the trace of each
// call, against real pseudo-terminals, lock files and flocks.
#include "pty_pair.h"
#include "zarvo/ports/port.h"
#include "zarvo/ports/port_lock.h"
#include "zarvo/ports/port_report.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::ports {
namespace {

using testing::PtyPair;

// Checks what a port call leaves for its caller: the result it returns, the action, device and
// reason kept in LastFailure, and the trace line sent to the reporter. Each test has its own Port
// and brings about a real failure, such as a missing path, a lock held elsewhere or a
// pseudo-terminal whose other end is gone. The two ExpectFailure overloads compare the outcome
// with an errno value, and the one for open and configure also checks that the returned reason
// agrees with the kept one.
std::error_code Errno(int code) {
    return {code, std::generic_category()};
}

class PortReasonsTest : public ::testing::Test {
protected:
    // A reporter may refer to variables of the test body, which are gone by now. The port is
    // destroyed later still, so the reporter must be removed before that.
    void TearDown() override { SetPortReporter({}, false); }

    // For reads and writes, which return a byte count and leave their reason only in LastFailure.
    void ExpectFailure(const char* action, const std::string& device, int code) const {
        const PortFailure& failure = port->LastFailure();
        EXPECT_EQ(failure.action, action);
        EXPECT_EQ(failure.device, device);
        EXPECT_EQ(failure.reason, Errno(code)) << failure.reason.message();
    }

    // A failed open or configure returns the reason it leaves in LastFailure().
    void ExpectFailure(const PortResult& result, const char* action, const std::string& device,
                       int code) const {
        EXPECT_FALSE(result);
        EXPECT_EQ(result.Reason(), Errno(code)) << result.Reason().message();
        ExpectFailure(action, device, code);
    }

    std::unique_ptr<Port> port = CreateSystemPort();
};

TEST_F(PortReasonsTest, OpenFailuresNameTheActionAndTheSystemsReason) {
    const std::string missing = "/tmp/zarvo-no-such-port-" + std::to_string(::getpid());
    ExpectFailure(port->OpenDevice(missing, PortAccess::ReadWrite), "open", missing, ENOENT);

    // COM4 is no port name, so there is no device to report: the device stays empty and the
    // failure still counts as an open.
    ExpectFailure(port->Open("COM4:", PortAccess::ReadWrite), "open", "", ENOENT);

    PtyPair pty;
    // The flock is on the terminal itself, so the open gets as far as locking. The action is then
    // "lock", which tells a held device from a missing one.
    const int holder = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ExpectFailure(port->OpenDevice(pty.path, PortAccess::ReadWrite), "lock", pty.path, EWOULDBLOCK);
    ::close(holder);

    // The same Port has just failed three times; it must open now and keep nothing of those
    // failures.
    const PortResult opened = port->OpenDevice(pty.path, PortAccess::ReadWrite);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened.Reason());
    EXPECT_FALSE(port->LastFailure().reason) << "a good open clears the reason";
}

// Refused: a file its user may not open. Root opens whatever the mode, so the open runs in a
// child that gives up root first; it answers with the reason it got and the one it kept.
TEST_F(PortReasonsTest, ARefusedDeviceIsToldApartFromAMissingOrHeldOne) {
    const std::string file = "/tmp/zarvo-refused-" + std::to_string(::getpid());
    std::ofstream(file).put('x');
    // With no permission bits set, even the file's owner is refused, so a child that was not root
    // to begin with needs no change of user.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // A value of -1 stands for a step that was not reached, so a failed change of user cannot
        // pass for EACCES.
        int reasons[2] = {-1, -1};
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            const PortResult opened = port->OpenDevice(file, PortAccess::ReadWrite);
            reasons[0] = opened ? 0 : opened.Reason().value();
            reasons[1] =
                port->LastFailure().action == "open" ? port->LastFailure().reason.value() : -1;
        }
        // Two ints are far below the size up to which a pipe write is never split, so the parent
        // gets both or neither.
        _exit(::write(answer[1], reasons, sizeof reasons) == sizeof reasons ? 0 : 1);
    }
    ::close(answer[1]);
    // Zeros are no EACCES, so the checks at the end fail if the child sent nothing. The parent has
    // closed its own writing end, so a child that died early ends the read instead of blocking it.
    int reasons[2] = {0, 0};
    EXPECT_EQ(::read(answer[0], reasons, sizeof reasons), static_cast<ssize_t>(sizeof reasons));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove(file);
    EXPECT_EQ(reasons[0], EACCES) << "returned";
    EXPECT_EQ(reasons[1], EACCES) << "kept as an open failure";
}

TEST_F(PortReasonsTest, ALockFileOfALiveProgramIsBusy) {
    PtyPair pty;
    PortLock other;
    if (PortLock::LockFilePath(pty.path).empty()) {
        GTEST_SKIP() << "no writable lock directory on this machine";
    }
    // The lock file names this very process, which is alive, so the open must honour it. The
    // reason is EBUSY here, while a refused flock on the device gives EWOULDBLOCK.
    ASSERT_TRUE(other.TakeLockFile(pty.path));
    ExpectFailure(port->OpenDevice(pty.path, PortAccess::ReadWrite), "lock", pty.path, EBUSY);
}

TEST_F(PortReasonsTest, AHangUpEndsReadAndWriteAtOnceWithEio) {
    // Held by pointer so that the test can close the terminal's other end midway; the path is
    // copied because it is needed after that.
    auto pty = std::make_unique<PtyPair>();
    const std::string path = pty->path;
    ASSERT_TRUE(port->OpenDevice(path, PortAccess::ReadWrite));
    port->Configure(LineSettings{});
    pty.reset(); // the printer's end goes away

    std::uint8_t reply[128];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->Read(reply, sizeof reply), 0u);
    // A read of 128 bytes is otherwise allowed 10 ms * 128 + 50 = 1330 ms. Staying under 1000 ms
    // shows that the hang-up ended it and not the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "a hang-up ends the read before its 1330 ms";
    ExpectFailure("read", path, EIO);

    const std::uint8_t text[] = {'<', 'p', '>'};
    // The count may be anything short of all three bytes; the reason below is what tells a hang-up
    // from a timeout.
    EXPECT_LT(port->Write(text, sizeof text), sizeof text);
    ExpectFailure("write", path, EIO);
}

TEST_F(PortReasonsTest, ConfiguringAHungUpTerminalReturnsTheSystemsReason) {
    auto pty = std::make_unique<PtyPair>();
    const std::string path = pty->path;
    ASSERT_TRUE(port->OpenDevice(path, PortAccess::ReadWrite));
    // Gone after a good open and before the first Configure, so it is the change of settings that
    // meets the hang-up.
    pty.reset();
    ExpectFailure(port->Configure(LineSettings{}), "configure", path, EIO);
}

TEST_F(PortReasonsTest, AReadThatEndsWithNothingIsNoFailureButAShortWriteTimesOut) {
    PtyPair pty;
    ASSERT_TRUE(port->OpenDevice(pty.path, PortAccess::ReadWrite));
    using std::chrono::milliseconds;
    // Short limits, so that the read and the write below both run out of time quickly.
    port->Configure(LineSettings{},
                    PortTimeouts{milliseconds(20), milliseconds(1), milliseconds(20),
                                 milliseconds(0), milliseconds(20)});
    std::uint8_t reply[8];
    // Silence is a normal end for a read, so no bytes come back and no reason is kept. A write
    // that cannot place all its bytes is a failure, with ETIMEDOUT.
    EXPECT_EQ(port->Read(reply, sizeof reply), 0u);
    EXPECT_FALSE(port->LastFailure().reason);

    // Nobody reads the other end: the pty's queue fills and the write runs out of time.
    std::vector<std::uint8_t> lots(1 << 20, 'x');
    // 1 << 20 is 1048576 bytes, far more than the terminal queues, so the write cannot finish
    // however fast it runs.
    EXPECT_LT(port->Write(lots.data(), lots.size()), lots.size());
    ExpectFailure("write", pty.path, ETIMEDOUT);
}

TEST_F(PortReasonsTest, ConfiguringADeviceThatIsNoTerminalIsNoFailure) {
    const std::string file = "/tmp/zarvo-plain-" + std::to_string(::getpid());
    std::ofstream(file).put('x');
    ASSERT_TRUE(port->OpenDevice(file, PortAccess::ReadWrite));
    // A plain file has no line settings to change. Configure must count that as success, so that
    // output can go to such a device as well.
    EXPECT_TRUE(port->Configure(LineSettings{}));
    EXPECT_FALSE(port->LastFailure().reason);
    port->Close();
    std::filesystem::remove(file);
}

TEST_F(PortReasonsTest, TracingTellsEveryCallWithItsResult) {
    std::vector<std::string> lines;
    // The reporter keeps a reference to lines, so lines has to exist for as long as calls are
    // traced.
    SetPortReporter([&](std::string_view line) { lines.emplace_back(line); }, true);
    PtyPair pty;
    ASSERT_TRUE(port->OpenDevice(pty.path, PortAccess::ReadWrite));
    port->Configure(LineSettings{});
    const std::uint8_t text[] = {'<', 'S', '1', '>'};
    port->Write(text, sizeof text);
    // Puts one byte in the queue, so the read has something to return and its trace can say 1 of
    // at most 128.
    pty.Send({0x11});
    std::uint8_t reply[128];
    port->Read(reply, sizeof reply);
    port->Close();
    EXPECT_FALSE(port->OpenDevice("/tmp/zarvo-none", PortAccess::ReadOnly));

    // One line each for open, configure, write, read, close and the open that fails. Send is not a
    // call on the port and adds none.
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "port: open " + pty.path + " read-write: ok");
    // These are the values of a LineSettings left at its defaults.
    EXPECT_EQ(lines[1], "port: configure " + pty.path + " 9600 8N1 raw: ok");
    EXPECT_EQ(lines[2], "port: write " + pty.path + ": 4 of 4 bytes");
    // The line goes on with the time taken, which differs from run to run, so only the start is
    // compared.
    EXPECT_TRUE(lines[3].starts_with("port: read " + pty.path + ": 1 of at most 128 bytes in "))
        << lines[3];
    EXPECT_EQ(lines[4], "port: close " + pty.path);
    // A failure gives the action that failed and then the system's text in place of "ok"; the
    // second "open" is that action.
    EXPECT_EQ(lines[5], "port: open /tmp/zarvo-none read-only: open: No such file or directory");

    lines.clear();
    // A reporter is still in place, only tracing is off, so a good open must send it nothing.
    SetPortReporter([&](std::string_view line) { lines.emplace_back(line); }, false);
    ASSERT_TRUE(port->OpenDevice(pty.path, PortAccess::ReadWrite));
    EXPECT_TRUE(lines.empty()) << "no trace unless asked";
}

} // namespace
} // namespace zarvo::ports
