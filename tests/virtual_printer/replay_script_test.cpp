// The replay of a tap's transcript: which answers the program's bytes release, how late, and
// what is said when the program parts from the record.
#include "zarvo/vp/replay_script.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A session: a greeting, "<S1>" answered 20 ms later, "<p>" answered with two bursts, and a
// port status read between. The events of the line and the serial number answer nothing.
constexpr const char* kSession =
    "2026-12-21T21:43:05.000000+01:00 = line 9600,N,8 flow none\n"
    "2026-12-21T21:43:05.100000+01:00 < 2 4849 \"HI\"\n"
    "2026-12-21T21:43:06.000000+01:00 > 4 3c53313e \"<S1>\" \n"
    "2026-12-21T21:43:06.020000+01:00 < 1 11 \"\\x11\" 17 X-On\n"
    "{\"time\":\"2026-12-21T20:43:07.000000Z\",\"dir\":\">\",\"count\":3,\"hex\":\"3c703e\"}\n"
    "2026-12-21T21:43:07.000500+01:00 = serial-number \"ZV00123401\"\n"
    "2026-12-21T21:43:07.300000+01:00 < 1 06 \"\\x06\" 6 Ticket ACK\n"
    "2026-12-21T21:43:07.310000+01:00 = status 32 out-of-paper\n"
    "2026-12-21T21:43:07.400000+01:00 < 1 10 \"\\x10\" 16 Out of Tickets\n";

class ReplayScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::temp_directory_path() /
               ("zarvo-replay-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove(path); }

    std::string Load(const std::string& text) {
        std::ofstream(path) << text;
        return script.Load(path.string());
    }
    // The program's bytes, come `at` after the test's start.
    std::vector<ReplayStep> Receive(const std::string& text, std::chrono::milliseconds at = 0ms) {
        return script.Receive(Bytes(text.begin(), text.end()), start + at);
    }

    std::filesystem::path path;
    ReplayScript script;
    const ReplayScript::Steady::time_point start = ReplayScript::Steady::now();
};

TEST_F(ReplayScriptTest, EachAnswerComesOnceTheBytesBeforeItHaveWithItsDelay) {
    ASSERT_EQ(Load(kSession), "");
    const auto greeting = script.Start();
    ASSERT_EQ(greeting.size(), 1u);
    EXPECT_EQ(greeting[0].bytes, (Bytes{'H', 'I'}));
    EXPECT_EQ(greeting[0].delay, 100ms);

    EXPECT_TRUE(Receive("<S").empty());
    const auto status = Receive("1>");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].bytes, Bytes{0x11});
    EXPECT_EQ(status[0].delay, 20ms);

    // Released together, each counts from the one before: 300 ms after the request (the
    // serial number read between them is no answer and counts for nothing), then 10 ms, then
    // 90 ms more.
    const auto feed = Receive("<p>");
    ASSERT_EQ(feed.size(), 3u);
    EXPECT_EQ(feed[0].bytes, Bytes{0x06});
    EXPECT_EQ(feed[0].delay, 300ms);
    EXPECT_TRUE(feed[1].bytes.empty());
    EXPECT_EQ(feed[1].status, 32);
    EXPECT_EQ(feed[1].delay, 310ms);
    EXPECT_EQ(feed[2].bytes, Bytes{0x10});
    EXPECT_EQ(feed[2].delay, 400ms);
    EXPECT_EQ(script.TakeParting(), "");
    EXPECT_EQ(script.Unfinished(), "");
}

// A burst's time is its first byte's, so the answer after a request counts from the moment
// the request's first byte comes: a program that sends it in pieces as slowly as at the site
// is answered as soon after its last piece as it was there; one slower still, at once. An
// answer after an answer keeps its distance from that one.
TEST_F(ReplayScriptTest, AnAnswerAfterARequestCountsFromTheRequestsFirstByte) {
    constexpr const char* kPieces = "2026-12-21T21:43:06.000000+01:00 > 4 3c53313e \"<S1>\"\n"
                                    "2026-12-21T21:43:06.045000+01:00 < 1 11 \"\\x11\"\n"
                                    "2026-12-21T21:43:06.055000+01:00 < 1 06 \"\\x06\"\n";
    const struct {
        const char* what;
        std::chrono::milliseconds second; // when "1>" comes after "<S"
        std::chrono::milliseconds xOn, ack;
    } cases[] = {
        {"in pieces, as at the site", 40ms, 5ms, 15ms},
        {"at once", 0ms, 45ms, 55ms},
        {"slower than at the site", 60ms, 0ms, 10ms},
    };
    for (const auto& c : cases) {
        script = ReplayScript();
        ASSERT_EQ(Load(kPieces), "");
        EXPECT_TRUE(Receive("<S").empty()) << c.what;
        const auto answers = Receive("1>", c.second);
        ASSERT_EQ(answers.size(), 2u) << c.what;
        EXPECT_EQ(answers[0].bytes, Bytes{0x11}) << c.what;
        EXPECT_EQ(answers[0].delay, c.xOn) << c.what;
        EXPECT_EQ(answers[1].delay, c.ack) << c.what;
    }
}

TEST_F(ReplayScriptTest, TheFirstByteThatPartsFromTheRecordIsToldOnceAndEndsTheAnswers) {
    const struct {
        std::string program;
        std::size_t answers; // released before the parting
        std::string parting;
    } cases[] = {
        {"<S2>", 0,
         "replay: byte 3 of the program, 0x32, parts from the record (byte 3 of line 3 "
         "of FILE has 0x31 there)"},
        {"<S1><P>", 1,
         "replay: byte 6 of the program, 0x50, parts from the record (byte 2 of line "
         "5 of FILE has 0x70 there)"},
        {"<S1><p>!", 4,
         "replay: byte 8 of the program, 0x21, goes beyond the 7 byte(s) of the "
         "record FILE"},
    };
    for (const auto& c : cases) {
        ReplayScript fresh;
        std::ofstream(path) << kSession;
        ASSERT_EQ(fresh.Load(path.string()), "");
        fresh.Start();
        std::size_t answers = 0;
        for (char byte : c.program) {
            answers += fresh.Receive(Bytes{static_cast<std::uint8_t>(byte)}).size();
        }
        std::string parting = c.parting;
        parting.replace(parting.find("FILE"), 4, path.string());
        EXPECT_EQ(fresh.TakeParting(), parting) << c.program;
        EXPECT_EQ(fresh.TakeParting(), "") << "told once";
        EXPECT_TRUE(fresh.Receive(Bytes{'<', 'p', '>'}).empty()) << "no answers after parting";
        EXPECT_EQ(answers, c.answers) << c.program;
        EXPECT_EQ(fresh.Unfinished(), "") << "the parting said it";
    }
}

TEST_F(ReplayScriptTest, AProgramThatStopsShortIsToldAtTheEnd) {
    ASSERT_EQ(Load(kSession), "");
    script.Start();
    Receive("<S1>");
    EXPECT_EQ(script.Unfinished(), "replay: the program sent 4 of the 7 byte(s) of the record " +
                                       path.string() + "; 3 answer(s) of it were not given");
}

TEST_F(ReplayScriptTest, ATranscriptThatCannotBeReadSaysWhereAndWhy) {
    EXPECT_EQ(Load("2026-12-21T21:43:06.000000+01:00 > 4 3c53313e \"<S1>\"\n"
                   "\n"
                   "2026-12-21T21:43:05.000000+01:00 < 1 11 \"\\x11\"\n"),
              path.string() + ", line 3: earlier than the line before");
    EXPECT_EQ(Load("# a site's session\n2026-12-21T21:43:06.000000+01:00 > 4 3c53 \"<S\"\n"),
              path.string() + ", line 2: the count and the hexadecimal bytes do not agree");
    ReplayScript missing;
    EXPECT_EQ(missing.Load("/nonexistent/session.txt"),
              "cannot read /nonexistent/session.txt: No such file or directory");
}

} // namespace
} // namespace zarvo::vp
