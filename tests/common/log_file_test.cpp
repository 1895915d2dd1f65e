// The kit's log file (--log FILE): its lines and their times, appending, a failed write, and
// the answers the console prompts write into it.
#include "logged_texts.h"
#include "zarvo/common/console_input.h"
#include "zarvo/common/log_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

// Runs the log functions against a real file in a temporary folder and compares the lines they
// leave. The log is state shared by the whole process, so the fixture gives every test its own
// folder and stops the log afterwards. Tests start the log, write to it directly or through
// ConsoleInput, and read the file back with Texts, which drops the time stamps. Failed opens and
// writes, the header text and the hex form of bytes are checked as well.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/zarvo-log-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/tool.log";
    }
    void TearDown() override {
        // The log is closed before its folder goes, and a notice nobody took is drained so that it
        // cannot turn up in the next test.
        StopLogFile();
        TakeLogFileNotice();
        std::filesystem::remove_all(folder);
    }

    // The texts of the file's lines, each checked for its time stamp.
    std::vector<std::string> Texts() const { return zarvo::testing::LoggedTexts(path); }

    std::string folder;
    std::string path;
};

TEST_F(LogFileTest, AppendsTheHeaderAndOneStampedLineForEachLineOfAText) {
    {
        // The inner scope closes this stream, so its line is on disk before the log opens the same
        // file for appending.
        std::ofstream earlier(path);
        earlier << "2026-01-01T00:00:00.000+00:00 kept\n";
    }
    ASSERT_TRUE(StartLogFile(path, "tool 1.0 started", "tool"));
    EXPECT_TRUE(LogFileOpen());
    WriteLog("one");
    // Written at once: a program killed now leaves these lines.
    EXPECT_EQ(Texts().size(), 3u);
    // A CR LF pair is one break, and a lone CR or LF is one too, so this text gives four lines: a,
    // b, c, d.
    WriteLog("a\r\nb\rc\nd");
    WriteLog("");
    // Breaks at both ends leave empty lines around the text: two breaks make three lines, "",
    // "last" and "".
    WriteLog("\r\nlast\r\n");
    StopLogFile();
    EXPECT_FALSE(LogFileOpen());
    WriteLog("after the end");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"kept", "tool 1.0 started", "one", "a", "b", "c",
                                                 "d", "", "", "last", ""}));
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsToldOnceAndNothingIsWritten) {
    // The folder "missing" is never created, so the open fails whatever rights the test runs with.
    path = folder + "/missing/tool.log";
    EXPECT_FALSE(StartLogFile(path, "header", "tool"));
    EXPECT_FALSE(LogFileOpen());
    WriteLog("nowhere");
    EXPECT_EQ(TakeLogFileNotice(), "cannot write the log file " + path +
                                       ": No such file or directory; running without it");
    // Taking the notice clears it, so a second call gets an empty text.
    EXPECT_EQ(TakeLogFileNotice(), "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A disk that is full: the write fails, the log stops, and the program goes on.
TEST_F(LogFileTest, AFailedWriteStopsTheLog) {
    // /dev/full can be opened, but writes to it fail with "No space left on device".
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    ::testing::internal::CaptureStderr();
    // Starting the log writes the header, so the full disk already shows here and the start
    // reports failure.
    EXPECT_FALSE(StartLogFile("/dev/full", "header", "tool"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(LogFileOpen());
    EXPECT_EQ(said, "log file /dev/full: cannot write: No space left on device; logging stopped\n");
}

TEST(LogHeaderTest, NamesTheProgramItsVersionAndWhatItWorksOn) {
    EXPECT_EQ(LogHeader("sercon", "ports COM1=/dev/ttyUSB0 (--port)"),
              std::string("sercon ") + KitVersion() + " started; ports COM1=/dev/ttyUSB0 (--port)");
}

TEST(LogBytesTest, HexBytesTwoDigitsEachUpperCase) {
    const std::uint8_t bytes[] = {0x00, 0x0A, 0x3C, 0x9C, 0xFF};
    EXPECT_EQ(HexBytes(bytes, 5), "00 0A 3C 9C FF");
    EXPECT_EQ(HexBytes(bytes, 0), "");
}

// The answers to prompts, as ConsoleInput writes them into an open log.
struct AnswerCase {
    const char* name;
    std::string input;
    std::vector<std::string> reads; // "number", "line", "rest"
    std::vector<std::string> logged;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

// Inherits the fixture as well, so each case logs into a folder of its own.
class AnswerLogTest : public LogFileTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerLogTest, EachReadWritesTheAnswerItTook) {
    const AnswerCase& c = GetParam();
    ASSERT_TRUE(StartLogFile(path, "header", "tool"));
    // fmemopen wants a writable buffer and the parameter is const, so the stream reads a copy that
    // outlives it.
    std::string text = c.input;
    // fmemopen may refuse a size of zero; /dev/null gives the same immediate end of input.
    std::FILE* in =
        text.empty() ? std::fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
    std::FILE* prompts = std::fopen("/dev/null", "w");
    ConsoleInput input(in, prompts);
    IoBuffer buffer{};
    for (const std::string& read : c.reads) {
        std::int32_t value = 0;
        // The results of the reads are ignored, since only what they log is compared.
        if (read == "number") {
            input.ReadDecimal(value);
        } else if (read == "line") {
            input.ReadLine(buffer);
        } else {
            input.DiscardRestOfLine(buffer);
        }
    }
    std::fclose(in);
    std::fclose(prompts);
    // The log is still open here; the lines can be read because each is written out at once.
    std::vector<std::string> logged = Texts();
    ASSERT_FALSE(logged.empty());
    logged.erase(logged.begin()); // the header
    EXPECT_EQ(logged, c.logged);
}

// The case name becomes part of the test's name, so it must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerLogTest,
    ::testing::Values(
        AnswerCase{"NumbersWithoutTheBlankBeforeThem",
                   "  2\n\n-17\n",
                   {"number", "number"},
                   {"answer: 2", "answer: -17"}},
        AnswerCase{"ALineAsTyped", "<RC1,2>caf\xC3\xA9  \n", {"line"}, {"answer: <RC1,2>café  "}},
        AnswerCase{"AnEmptyLine", "\n", {"line"}, {"answer: "}},
        AnswerCase{
            "ControlCharactersEscaped", "\x1b]0;x\x07\n", {"line"}, {"answer: \\x1b]0;x\\x07"}},
        AnswerCase{"NotANumberWithItsWholeLine",
                   "soon 3\n4\n",
                   {"number", "number"},
                   {"answer (not a decimal number): soon 3", "answer: 4"}},
        // The rest of a number's line is an answer of its own only when it holds more than
        // the line end.
        AnswerCase{"RestOfTheLineWhenItHoldsText",
                   "1 <S1>\n2\n",
                   {"number", "rest", "number"},
                   {"answer: 1", "answer, the rest of its line: <S1>", "answer: 2"}},
        AnswerCase{"NoRestForABareLineEnd",
                   "1\n2\n",
                   {"number", "rest", "number"},
                   {"answer: 1", "answer: 2"}},
        AnswerCase{"TooLongKeepsItsFirstCharacters",
                   std::string(400, 'x') + "\n",
                   {"line"},
                   {"answer (longer than 256 characters, not sent): " + std::string(300, 'x')}},
        AnswerCase{"EndOfInput", "", {"number", "line"}, {"end of input", "end of input"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarvo
