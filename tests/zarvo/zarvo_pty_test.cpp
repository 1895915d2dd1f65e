// zarvo's commands through the real port layer, on the virtual printer's pseudo-terminal
// (COM1), in this process: the states a printer answers with, a port another program holds,
// a missing device, sends and reads, the line search and the doctor. Two runs of the built
// program check that its exit status is the command's; one more follows a printer that is
// pulled out and put back while zarvo watch runs.
#include "tool_process.h"
#include "zarvo/common/test_ticket.h"
#include "zarvo/ports/port.h"
#include "zarvo/vp/serial_printer_thread.h"
#include "zarvo_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

namespace zarvo::cli {
namespace {

using namespace std::chrono_literals;
using testing::RunZarvoWith;
using testing::ZarvoRun;

// A test calls Start itself, so it can set the printer's replies or line settings beforehand; the
// missing-device test never calls it and runs without a printer. The runs of one test share the
// same devices object.
class ZarvoPtyTest : public ::testing::Test {
protected:
    void SetUp() override {}
    // COM1 is mapped to the pseudo-terminal through ZARVO_COM1. It is set in this process's own
    // environment because RunZarvoWith runs the command here, so TearDown has to unset it before
    // the next test.
    void Start() {
        printer.Start();
        ::setenv("ZARVO_COM1", printer.DevicePath().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZARVO_COM1");
        printer.Stop();
    }
    ZarvoRun Zarvo(std::vector<std::string> args) { return RunZarvoWith(devices, std::move(args)); }

    vp::SerialPrinterThread printer;
    SystemDevices devices;
};

TEST_F(ZarvoPtyTest, StatusSaysWhatTheFirstReplyByteMeans) {
    // The exit status groups the states: 0 for ready, 1 for busy or ribbon-low, 2 for no paper, a
    // jam, a fault or no answer. The reply 13 11 pins down that the first byte decides: if the
    // last one counted, the line would say ready. The empty reply ends as no-answer once the
    // timeout runs out.
    const struct {
        std::vector<std::uint8_t> reply;
        std::string line;
        int exit;
    } cases[] = {
        {{0x11}, "COM1: ready (X-On)\n", 0},
        {{0x13, 0x11}, "COM1: busy (X-Off)\n", 1},
        {{0x16}, "COM1: ribbon-low (Ribbon Low)\n", 1},
        {{0x10}, "COM1: out-of-paper (Out of Tickets)\n", 2},
        {{0x18}, "COM1: jammed (Ticket Jam)\n", 2},
        {{0x1A}, "COM1: fault (Power Up Problem)\n", 2},
        {{}, "COM1: no-answer (no reply to <S1>)\n", 2},
    };
    Start();
    for (const auto& c : cases) {
        printer.model.SetReply("<S1>", c.reply);
        const ZarvoRun run = Zarvo({"status", "COM1", "--timeout", "300"});
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.status, c.exit) << c.line;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ZarvoPtyTest, AReplyLeftInThePortIsNotTakenForTheAnswer) {
    printer.model.SetReply("<S1>", {0x10});
    Start();
    printer.Send({0x11}); // an X-On sent unasked, before the question
    ASSERT_TRUE(printer.WaitForReceived(0, 1s));
    // The sleep gives the byte time to reach the port's input before status asks. Were it taken
    // for the answer, 0x11 would read as ready.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Zarvo({"status", "COM1"}).out, "COM1: out-of-paper (Out of Tickets)\n");
}

TEST_F(ZarvoPtyTest, APortAnotherProgramHoldsIsInUseWithItsHolder) {
    Start();
    // The holder is this same process, so the lock has to conflict between two opens within one
    // process, and the process number looked for in the error text below is our own.
    const std::unique_ptr<ports::Port> other = ports::CreateSystemPort();
    ASSERT_TRUE(other->Open("COM1", ports::PortAccess::ReadWrite));
    const ZarvoRun run = Zarvo({"status", "COM1", "--json"});
    EXPECT_EQ(run.status, 1);
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["state"], "in-use");
    EXPECT_TRUE(json["code"].is_null());
    EXPECT_NE(run.err.find("COM1: cannot lock " + printer.DevicePath()), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::to_string(::getpid())), std::string::npos) << run.err;
    EXPECT_TRUE(printer.Received().empty()); // nothing was sent
}

TEST_F(ZarvoPtyTest, AMissingDeviceIsUnreachable) {
    // The path is given directly, without a COM name. The short reason goes to the output and the
    // advice to the errors; 3 sets an unreachable device apart from the 2 of a printer that opens
    // but does not answer.
    const ZarvoRun run = Zarvo({"status", "/nonexistent/zarvo-tty"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "/nonexistent/zarvo-tty: unreachable (No such file or directory)\n");
    EXPECT_EQ(run.err, "/nonexistent/zarvo-tty: cannot open /nonexistent/zarvo-tty: No such file "
                       "or directory; see --list-ports\n");
}

TEST_F(ZarvoPtyTest, SendDeliversAFileWholeAndTheTicketAsItIs) {
    Start();
    std::string file(200000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Since 7 is odd, the bytes go through all 256 values, control codes included, and i >> 9
        // shifts the pattern by one every 512 bytes: byte 0 is 0, byte 512 is 3584 + 1, which is 1
        // modulo 256. A swapped or translated block therefore shows in the comparison.
        file[i] = static_cast<char>(i * 7 + (i >> 9));
    }
    const std::string path = ::testing::TempDir() + "zarvo-pty-send.prn";
    std::ofstream(path, std::ios::binary) << file;
    const ZarvoRun run = Zarvo({"send", "COM1", "--file", path, "--copies", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(printer.WaitForReceived(2 * file.size(), 10s));
    const std::vector<std::uint8_t> got = printer.Received();
    EXPECT_EQ(std::string(got.begin(), got.end()), file + file);
    std::filesystem::remove(path);

    EXPECT_EQ(Zarvo({"send", "COM1", "--ticket"}).status, 0);
    // The printer's record grows over both runs, so the ticket begins at offset 400000. This wait
    // ends at its first byte; the sleep lets the rest arrive, and anything extra as well, which
    // the exact comparison would catch.
    ASSERT_TRUE(printer.WaitForReceived(2 * file.size() + 1, 5s));
    std::this_thread::sleep_for(200ms);
    const std::vector<std::uint8_t> all = printer.Received();
    const std::string ticket(all.begin() + static_cast<long>(2 * file.size()), all.end());
    std::string expected;
    for (std::string_view text : TestTicket) {
        expected += text;
    }
    EXPECT_EQ(ticket, expected);
}

TEST_F(ZarvoPtyTest, ReadListsTheReplyAndSaysWhenNothingCame) {
    Start();
    printer.Send({0x11, 0x41});
    // Unlike status, read must keep what was waiting in the port before it started: 0x11 is listed
    // as 17 and X-On, 0x41 as 65 and A.
    std::this_thread::sleep_for(100ms);
    const ZarvoRun run = Zarvo({"read", "COM1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "The buffer contains 2 Byte(s).\n\nCharacter Response   =  A\n\n"
                       "Hexadecimal Response = 11 41  \nByte #1\t17 \tX-On\nByte #2\t65 \tA\n");
    const auto start = std::chrono::steady_clock::now();
    const ZarvoRun nothing = Zarvo({"read", "COM1", "--timeout", "200"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "Nothing was read from COM1\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
}

TEST_F(ZarvoPtyTest, FindLineSkipsWhatAPseudoTerminalCannotTakeAndFindsThePrinter) {
    // The setting has to be one a pseudo-terminal can take. With 7 bits and even parity, the trial
    // that matches the printer would count as not answered.
    printer.model.lineSettings = {19200, Parity::None, 8, 1};
    Start();
    const ZarvoRun run = Zarvo({"find-line", "COM1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "19200,N,8\n");
    EXPECT_EQ(run.err, "zarvo: " + printer.DevicePath() +
                           " cannot take 9600,E,7 (it runs at 9600,N,8): such trials count as "
                           "not answered\n");
    // With no reply at any setting the search finds nothing: line is null, and the exit status is
    // 1, not the 2 that status gives for no answer.
    printer.model.SetReply("<S1>", {});
    const ZarvoRun none = Zarvo({"find-line", "COM1", "--json"});
    EXPECT_EQ(none.status, 1);
    const auto json = nlohmann::json::parse(none.out);
    EXPECT_TRUE(json["line"].is_null());
    EXPECT_EQ(json["trials"], 28);
}

TEST_F(ZarvoPtyTest, StatusWithLineAutoFindsTheSettingsFirst) {
    printer.model.lineSettings = {4800, Parity::None, 8, 1};
    Start();
    EXPECT_EQ(Zarvo({"status", "COM1"}).status, 2); // not heard at 9600,N,8
    const ZarvoRun run = Zarvo({"status", "COM1", "--line", "auto"});
    // The first run failed with the default line, so this ready comes from the settings the search
    // found. The output holds the status line alone.
    EXPECT_EQ(run.out, "COM1: ready (X-On)\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(ZarvoPtyTest, DoctorFindsTheLineThePrinterAnswersAt) {
    printer.model.lineSettings = {38400, Parity::None, 8, 1};
    Start();
    const ZarvoRun run = Zarvo({"doctor", "COM1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.ends_with("\u2718 the printer does not answer at 9600,N,8: it answers at "
                                  "38400,N,8: give --line 38400,N,8 (or set the printer back to "
                                  "9600,N,8)\n"))
        << run.out;
    const ZarvoRun fixed = Zarvo({"doctor", "COM1", "--line", "38400,N,8"});
    EXPECT_EQ(fixed.status, 0) << fixed.out;
    EXPECT_TRUE(fixed.out.ends_with("\u2714 the printer answers at 38400,N,8\n"
                                    "\u2714 state: ready (X-On)\n"))
        << fixed.out;
}

TEST_F(ZarvoPtyTest, TheProgramEndsWithTheCommandsStatus) {
    printer.model.SetReply("<S1>", {0x10});
    Start();
    const std::vector<std::string> env = {"ZARVO_COM1=" + printer.DevicePath()};
    const zarvo::testing::ToolResult paper =
        zarvo::testing::RunTool({ZARVO_PATH, "status", "COM1"}, env, "");
    // Two runs with different statuses, 2 here and 3 for COM7, which env does not map, show that
    // the program passes the command's status on rather than one fixed failure code.
    EXPECT_EQ(paper.status, 2);
    EXPECT_EQ(paper.output, "COM1: out-of-paper (Out of Tickets)\n");
    EXPECT_EQ(zarvo::testing::RunTool({ZARVO_PATH, "status", "COM7"}, env, "").status, 3);
}

} // namespace
} // namespace zarvo::cli

namespace zarvo::cli {
namespace {

// zarvo watch on the virtual printer's --link, with an interval far longer than the test: the
// unplug is said from the event, and the printer back is asked at once. Each is told within
// 1 s; the checks allow as much again for a loaded machine.
TEST(ZarvoWatchTest, AnUnplugAndAPlugAreToldFromTheEvents) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kToldWithin = std::chrono::milliseconds(1000 + 1000);
    // mkdtemp writes the final name over the X's, so the array has to be writable and is copied
    // into folder only afterwards.
    char pattern[] = "/tmp/zarvo-watch-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string link = folder + "/printer";
    const std::string control = folder + "/control";
    {
        zarvo::testing::ToolProcess printer({VIRTUAL_PRINTER_PATH, "serial", "--link", link,
                                             "--control", control, "--reply", "<S1>=11"},
                                            {}, folder);
        ASSERT_TRUE(printer.WaitForOutput("ZARVO_COM1=", 10s));
        zarvo::testing::ToolProcess watch({ZARVO_PATH, "watch", "COM1", "--interval", "600000"},
                                          {"ZARVO_COM1=" + link}, folder);
        ASSERT_TRUE(watch.WaitForOutput("COM1: ready (X-On)\n", 10s)) << watch.Output();
        // The temporary stream closes at the end of the statement, which flushes the line into the
        // FIFO; the newline is what lets TakeLines hand it over.
        const auto command = [&](const char* text) { std::ofstream(control) << text << "\n"; };

        auto began = Clock::now();
        command("unplug");
        ASSERT_TRUE(watch.WaitForOutput("COM1: unplugged (the device went away)\n", 10s))
            << watch.Output();
        EXPECT_LT(Clock::now() - began, kToldWithin);

        // The text waited for already stands in the output from the start, so the search begins
        // behind what has been written up to now; otherwise the wait would succeed at once.
        const std::size_t before = watch.Output().size();
        began = Clock::now();
        command("plug");
        ASSERT_TRUE(watch.WaitForOutput("COM1: ready (X-On)\n", 10s, before)) << watch.Output();
        EXPECT_LT(Clock::now() - began, kToldWithin);

        ::kill(watch.Pid(), SIGTERM);
        EXPECT_EQ(watch.Finish(), 0);
        // One line each: the start, the unplug, the return.
        EXPECT_EQ(std::count(watch.Output().begin(), watch.Output().end(), '\n'), 3)
            << watch.Output();
        ::kill(printer.Pid(), SIGTERM);
        printer.Finish();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zarvo::cli
