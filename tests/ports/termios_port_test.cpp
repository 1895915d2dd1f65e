// The Linux port against a real pseudo-terminal: open, raw mode, timed reads, bounded writes.
#include "pty_pair.h"
#include "zarvo/ports/port.h"
#include "zarvo/ports/termios_settings.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zarvo::ports {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::PtyPair;

// The cast drops the fraction: 1329.9 ms counts as 1329 and fails a lower bound of 1330, so a read
// that ends early is not rounded into a pass. The steady clock does not jump when the system time
// is set.
long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// The 256 values include the bytes a terminal line may act on, such as CR, LF, Ctrl-C, XON (0x11)
// and XOFF (0x13). Any translation left switched on would change, drop or swallow one of them.
std::vector<std::uint8_t> AllByteValues() {
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

class TermiosPortTest : public ::testing::Test {
protected:
    void OpenSerial() {
        ASSERT_TRUE(port->OpenDevice(pty.path, PortAccess::ReadWrite));
        port->Configure(LineSettings{});
    }

    // Members are destroyed in reverse order, so the port closes and lets go of its locks while
    // the pseudo-terminal and its link still exist.
    PtyPair pty;
    std::unique_ptr<Port> port = CreateSystemPort();
};

TEST_F(TermiosPortTest, OpensByPortNameThroughTheDeviceMap) {
    ::setenv("ZARVO_COM2", pty.path.c_str(), 1);
    // "COM2:" is looked up as the variable ZARVO_COM2, so it has to be set before the open. It is
    // unset afterwards because the environment is shared by the tests that follow in this process.
    EXPECT_TRUE(port->Open("COM2:", PortAccess::ReadWrite));
    EXPECT_TRUE(port->IsOpen());
    ::unsetenv("ZARVO_COM2");
}

TEST_F(TermiosPortTest, ATerminalHasNoStatusLinesAndSaysSo) {
    StatusLines read;
    EXPECT_EQ(port->ReadStatusLines(read).Reason(), std::errc::bad_file_descriptor) << "not open";
    ASSERT_TRUE(port->OpenDevice(pty.path, PortAccess::ReadWrite));
    // The flag is set beforehand so that a failed read which cleared or overwrote the caller's
    // structure would be noticed.
    read.selected = true;
    EXPECT_EQ(port->ReadStatusLines(read).Reason(), std::errc::inappropriate_io_control_operation);
    EXPECT_TRUE(read.selected) << "left as it was";
    EXPECT_EQ(port->LastFailure().action, "read the status lines of");
    EXPECT_EQ(port->LastFailure().device, pty.path);
    EXPECT_TRUE(pty.Take(100).empty()) << "nothing goes to the printer";
}

TEST_F(TermiosPortTest, AMissingDeviceFailsAndNothingIsCreated) {
    // The pid in the name keeps test programs running side by side from looking at the same path.
    const std::string missing = "/tmp/zarvo-no-such-port-" + std::to_string(::getpid());
    EXPECT_FALSE(port->OpenDevice(missing, PortAccess::ReadWrite));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);
    EXPECT_FALSE(port->Open("COM0:", PortAccess::ReadWrite)) << "no such port name";
}

TEST_F(TermiosPortTest, CloseIsHarmlessWhenNothingIsOpenAndLetsAnotherOpen) {
    port->Close();
    OpenSerial();
    auto other = CreateSystemPort();
    // Both ports live in this one process, so the refusal shows that the lock works per open port
    // and not per process.
    EXPECT_FALSE(other->OpenDevice(pty.path, PortAccess::ReadWrite)) << "held by the first";
    port->Close();
    port->Close();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(other->OpenDevice(pty.path, PortAccess::ReadWrite));
}

// A pseudo-terminal keeps speed, stop bits and handshake but (on current kernels) forces 8
// data bits without parity; those two are checked on a plain termios below.
TEST_F(TermiosPortTest, SerialSettingsAre9600OneStopBitAndRawWhileTheRestIsKept) {
    // The line starts with the opposite of what is expected: translations on, two stop bits, 2400
    // baud. A check below can then pass only if opening and configuring changed that setting, or,
    // for the handshake, left it alone.
    termios cooked = pty.Line();
    cooked.c_iflag |= ICRNL | IXON | IXOFF;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_cflag |= CSTOPB | CRTSCTS;
    ::cfsetospeed(&cooked, B2400);
    ::cfsetispeed(&cooked, B2400);
    // The settings belong to the terminal and not to a descriptor, so what is set through held is
    // what the port finds when it opens the same line, and pty.Line() later sees the port's
    // changes.
    ASSERT_EQ(::tcsetattr(pty.held, TCSANOW, &cooked), 0);

    OpenSerial();
    const termios line = pty.Line();
    EXPECT_EQ(::cfgetospeed(&line), B9600);
    EXPECT_EQ(::cfgetispeed(&line), B9600);
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u) << "hardware handshake stays as it was";
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);
}

TEST_F(TermiosPortTest, WithoutLineSettingsOnlyRawModeIsApplied) {
    termios before = pty.Line();
    before.c_cflag |= CSTOPB;
    before.c_lflag |= ECHO | ICANON;
    ::cfsetospeed(&before, B4800);
    ::cfsetispeed(&before, B4800);
    ASSERT_EQ(::tcsetattr(pty.held, TCSANOW, &before), 0);

    ASSERT_TRUE(port->OpenDevice(pty.path, PortAccess::WriteOnly));
    // Without line settings the speed and the stop bits must survive, which is why both were set
    // above to values that the other tests' default settings would replace.
    port->Configure(std::nullopt);
    const termios line = pty.Line();
    EXPECT_EQ(::cfgetospeed(&line), B4800);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON), 0u);
}

TEST(TermiosSettingsTest, ApplyLineSets8N1WhateverThePortHadAndKeepsTheOtherFlags) {
    termios line{};
    line.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | CLOCAL | HUPCL;
    line.c_iflag = IXON | INPCK;
    ::cfsetospeed(&line, B19200);
    ApplyLine(line, LineSettings{9600, Parity::None, 8, 1});
    EXPECT_EQ(::cfgetospeed(&line), B9600);
    // Masking the size, parity and stop bits together and comparing with CS8 checks in one step
    // that the size is 8 and that PARENB, PARODD and CSTOPB are clear.
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (CRTSCTS | CLOCAL | HUPCL),
              static_cast<tcflag_t>(CRTSCTS | CLOCAL | HUPCL));
    EXPECT_EQ(line.c_iflag, static_cast<tcflag_t>(IXON | INPCK)) << "input flags untouched";

    // The second call starts from the 8N1 line the first one left, so it shows that bits are set
    // as well as cleared. Even parity is PARENB without PARODD.
    ApplyLine(line, LineSettings{4800, Parity::Even, 7, 2});
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB),
              static_cast<tcflag_t>(CS7 | PARENB | CSTOPB));
}

// Whatever ApplyLine sets, LineSettingsOf reads back the same; what the table has no speed
// for, or a size the printers never use, reads back as nothing.
TEST(TermiosSettingsTest, LineSettingsOfReadsBackWhatApplyLineSet) {
    const LineSettings kLines[] = {{1200, Parity::None, 8, 1},  {9600, Parity::Even, 7, 1},
                                   {19200, Parity::Odd, 7, 2},  {57600, Parity::None, 8, 2},
                                   {115200, Parity::Odd, 8, 1}, {230400, Parity::Even, 8, 1}};
    // The line starts zeroed for each entry, so a bit left over from the entry before cannot make
    // a wrong result look right.
    for (const LineSettings& settings : kLines) {
        termios line{};
        ApplyLine(line, settings);
        EXPECT_EQ(LineSettingsOf(line), std::optional<LineSettings>(settings)) << settings.Text();
    }
    termios odd{};
    ApplyLine(odd, LineSettings{9600, Parity::None, 8, 1});
    ::cfsetospeed(&odd, B300);
    EXPECT_EQ(LineSettingsOf(odd), std::nullopt) << "a speed outside the table";
    termios small{};
    ApplyLine(small, LineSettings{9600, Parity::None, 8, 1});
    // The data size is a field of two bits and not a set of flags, so it has to be cleared first.
    // On Linux CS8 has both bits set, and adding CS6 to it would leave CS8.
    small.c_cflag = (small.c_cflag & ~CSIZE) | CS6;
    EXPECT_EQ(LineSettingsOf(small), std::nullopt) << "6 data bits";
}

TEST(TermiosSettingsTest, MakeRawClearsEveryTranslationAndKeepsTheLine) {
    termios line{};
    line.c_iflag = ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | BRKINT;
    line.c_oflag = OPOST | ONLCR;
    line.c_lflag = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    line.c_cflag = CS7 | PARENB | CRTSCTS;
    MakeRaw(line);
    EXPECT_EQ(line.c_iflag, 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag, 0u);
    // CREAD is the one control flag that was not there before: without it the line receives
    // nothing. Size, parity and handshake stay as they were.
    EXPECT_EQ(line.c_cflag, static_cast<tcflag_t>(CS7 | PARENB | CRTSCTS | CREAD));
    // The structure began as zeros, so the 1 comes from MakeRaw.
    EXPECT_EQ(line.c_cc[VMIN], 1);
}

TEST_F(TermiosPortTest, DoesNotBecomeTheControllingTerminal) {
    // The child runs the port layer, which allocates: sound because no other thread runs.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid(); // no controlling terminal: an open without O_NOCTTY would acquire one
        auto childPort = CreateSystemPort();
        if (!childPort->OpenDevice(pty.path, PortAccess::ReadWrite)) {
            ::_exit(2);
        }
        // /dev/tty opens only for a process that has a controlling terminal, so a success means
        // that opening the port acquired one. The exit status keeps this case (1) apart from a
        // port that did not open (2).
        const bool controlling = ::open("/dev/tty", O_RDWR) >= 0;
        childPort->Close(); // _exit runs no destructors: let go of the lock file here
        ::_exit(controlling ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TermiosPortTest, EveryByteValueGoesOutAndComesInUnchanged) {
    OpenSerial();
    const std::vector<std::uint8_t> all = AllByteValues();
    EXPECT_EQ(port->Write(all.data(), all.size()), all.size());
    EXPECT_EQ(pty.Take(), all);

    pty.Send(all);
    std::vector<std::uint8_t> got(256);
    const std::size_t first = port->Read(got.data(), 128);
    // The second read goes on where the first ended. Each asks for 128 bytes, so the 256 sent come
    // back as two full reads.
    const std::size_t second = port->Read(got.data() + first, 128);
    EXPECT_EQ(first, 128u);
    EXPECT_EQ(first + second, 256u);
    EXPECT_EQ(got, all);
}

TEST_F(TermiosPortTest, BytesThatArrivedBeforeTheOpenAreKept) {
    pty.Send({'e', 'a', 'r', 'l', 'y'});
    ::usleep(20000);
    // Opening and configuring must not discard waiting input; applying the settings with
    // TCSAFLUSH, for example, would lose these five bytes.
    OpenSerial();
    std::uint8_t got[128];
    ASSERT_EQ(port->Read(got, sizeof got), 5u);
    EXPECT_EQ(std::string(got, got + 5), "early");
}

TEST_F(TermiosPortTest, AReadOf200WaitingBytesTakes128AndLeavesTheRest) {
    OpenSerial();
    pty.Send(std::vector<std::uint8_t>(200, 'x'));
    ::usleep(20000);
    std::uint8_t got[256];
    const auto start = Clock::now();
    EXPECT_EQ(port->Read(got, 128), 128u);
    // The limit lies below the 50 ms of silence that end a partly filled read, so a read that
    // waited for that silence would be caught here.
    EXPECT_LT(MsSince(start), 40) << "a full read ends at once";
    EXPECT_EQ(port->Read(got, 128), 72u);
}

// Timing: lower bounds are exact, upper bounds allow for a loaded machine under ASan.
constexpr long kSlack = 400;

TEST_F(TermiosPortTest, ASilentPrinterEndsTheReadAfter1330ms) {
    OpenSerial();
    std::uint8_t got[128];
    const auto start = Clock::now();
    EXPECT_EQ(port->Read(got, sizeof got), 0u);
    const long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 1330);
    EXPECT_LE(elapsed, 1330 + kSlack);
}

TEST_F(TermiosPortTest, ThreeBytesThenSilenceEndTheReadAbout50msLater) {
    OpenSerial();
    std::uint8_t got[128];
    // The clock starts before the thread does, so the thread's 200 ms cannot begin before the
    // measurement. The lower bound of 250 ms therefore holds however late the thread is scheduled.
    const auto start = Clock::now();
    std::thread printer([&] {
        std::this_thread::sleep_for(milliseconds(200));
        pty.Send({6, 'A', 0x9C});
    });
    const std::size_t count = port->Read(got, sizeof got);
    const long elapsed = MsSince(start);
    printer.join();
    EXPECT_EQ(count, 3u);
    EXPECT_GE(elapsed, 200 + 50);
    EXPECT_LE(elapsed, 200 + 50 + kSlack);
}

TEST_F(TermiosPortTest, BytesCloserThan50msApartAllBelongToOneRead) {
    OpenSerial();
    std::uint8_t got[128];
    std::thread printer([&] {
        // Five bytes 25 ms apart take about 100 ms, twice the 50 ms of silence allowed. They
        // arrive in one read only if the wait starts anew with each byte.
        for (std::uint8_t byte = 'a'; byte <= 'e'; ++byte) {
            pty.Send({byte});
            std::this_thread::sleep_for(milliseconds(25));
        }
    });
    const std::size_t count = port->Read(got, sizeof got);
    printer.join();
    EXPECT_EQ(std::string(got, got + count), "abcde");
}

TEST_F(TermiosPortTest, ASteadyTrickleStillEndsTheReadAt1330ms) {
    OpenSerial();
    std::uint8_t got[128];
    // Atomic because this thread sets it while the printer thread is reading it.
    std::atomic<bool> stop = false;
    std::thread printer([&] {
        while (!stop) {
            pty.Send({'.'});
            std::this_thread::sleep_for(milliseconds(20));
        }
    });
    const auto start = Clock::now();
    const std::size_t count = port->Read(got, sizeof got);
    const long elapsed = MsSince(start);
    stop = true;
    printer.join();
    EXPECT_GT(count, 10u);
    // In 1330 ms a byte each 20 ms makes about 67 bytes, so the buffer of 128 cannot be full: what
    // ended the read was the overall limit.
    EXPECT_LT(count, 128u);
    EXPECT_GE(elapsed, 1330);
    EXPECT_LE(elapsed, 1330 + kSlack);
}

TEST_F(TermiosPortTest, AWriteTheDeviceCannotTakeIsDroppedAfter10msPerBytePlus50) {
    OpenSerial();
    // The printer reads nothing: fill the line until it takes no more.
    const std::vector<std::uint8_t> block(4096, 'f');
    ::fcntl(pty.held, F_SETFL, O_NONBLOCK);
    // The kernel moves bytes on towards the master in the background: fill until a whole
    // round after a pause takes nothing.
    for (bool tookSome = true; tookSome;) {
        tookSome = false;
        // The sizes halve from 4096 down to 1, and each is written until it is refused. At the end
        // not even a single byte fits, which the case with n = 1 relies on.
        for (std::size_t size = block.size(); size > 0; size /= 2) {
            while (::write(pty.held, block.data(), size) > 0) {
                tookSome = true;
            }
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    struct Case {
        std::size_t n;
        long bound;
    };
    // The bound is 10 ms per byte plus 50: 10 * 1 + 50 = 60 and 10 * 10 + 50 = 150.
    for (const Case c : {Case{1, 60}, Case{10, 150}}) {
        const auto start = Clock::now();
        EXPECT_EQ(port->Write(block.data(), c.n), 0u) << c.n;
        const long elapsed = MsSince(start);
        EXPECT_GE(elapsed, c.bound) << c.n;
        EXPECT_LE(elapsed, c.bound + kSlack) << c.n;
    }
}

TEST_F(TermiosPortTest, AHungUpLineEndsTheReadAtOnce) {
    OpenSerial();
    ::close(pty.held);
    ::close(pty.master);
    // The fixture's destructor closes both descriptors again. Giving them new ones here keeps it
    // from closing a number that is no longer its own.
    pty.held = ::open("/dev/null", O_RDONLY);
    pty.master = ::open("/dev/null", O_RDONLY);
    std::uint8_t got[128];
    const auto start = Clock::now();
    EXPECT_EQ(port->Read(got, sizeof got), 0u);
    // Well below the 1330 ms of a silent printer, so the hang-up ended the read and not the
    // time-out.
    EXPECT_LT(MsSince(start), 1000);
}

} // namespace
} // namespace zarvo::ports
