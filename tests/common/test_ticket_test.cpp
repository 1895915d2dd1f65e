// The test ticket and the HP test file sender, over a link that records every write.
#include "zarvo/common/test_ticket.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

// Sends the test ticket and files of many kinds to a fake printer link, then checks the recorded
// writes and what was printed on the standard streams. The link keeps text and raw writes in one
// ordered list, and two optional hooks let a test shorten a write or act right after one. The file
// tests share a fixture that gives each test a temporary folder of its own. Output capture has to
// start before the send and be collected after it, and tests that change the working directory put
// it back, since both belong to the whole process.
struct RecordingLink : PrinterLink {
    struct Write {
        bool text;
        std::string bytes;
    };
    void WriteText(const IoBuffer& buffer) override {
        writes.push_back(
            {true, std::string(reinterpret_cast<const char*>(buffer.bytes), TextLength(buffer))});
    }
    PieceOutcome WriteBytes(const IoBuffer& buffer, std::size_t n) override {
        // Asked before the write is recorded, so writes.size() is the index of this write,
        // counting from 0. With no hook set, the whole piece is taken.
        const std::size_t taken = takes ? takes(writes.size(), n) : n;
        // Records all n bytes offered, even when fewer are taken; the gap test relies on this when
        // it joins the pieces.
        writes.push_back({false, std::string(reinterpret_cast<const char*>(buffer.bytes), n)});
        // Runs after the record is added, so a hook sees writes.size() == 1 during the first
        // write.
        if (afterWrite) {
            afterWrite();
        }
        // A short count carries a message, which the gap test expects on standard error; a full
        // one carries an empty text.
        return {taken, taken < n ? "TEST: took " + std::to_string(taken) : std::string()};
    }
    std::vector<Write> writes;
    std::function<void()> afterWrite;
    // How many bytes of raw write number `index` (from 0) of n bytes the printer takes.
    std::function<std::size_t(std::size_t index, std::size_t n)> takes;
};

TEST(SendTestTicketTest, SendsTheTwentyFiveTextsEachAsItsOwnTextWrite) {
    IoBuffer buffer{};
    RecordingLink link;
    SendTestTicket(buffer, link);
    // Fatal on a mismatch, because the loop below indexes 25 entries without checking.
    ASSERT_EQ(link.writes.size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) {
        EXPECT_TRUE(link.writes[i].text);
        EXPECT_EQ(link.writes[i].bytes, TestTicket[i]) << "text " << i + 1;
    }
    EXPECT_EQ(link.writes.front().bytes, "<RL><RC300,20><F12>ZARVO");
    EXPECT_EQ(link.writes.back().bytes, "<p>");
}

TEST(SendTestTicketTest, KeepsTheBlanksThatAreEasyToLose) {
    EXPECT_EQ(TestTicket[9], "<RR><RC78,915>  CODE 39  ");
    EXPECT_EQ(TestTicket[12], "<NR><RC30,300> Print any bar code");
    EXPECT_EQ(TestTicket[18], "<RC371,385><F2><NR>SW1=          SW2=          SW3=");
    EXPECT_EQ(TestTicket[19], "<RC371,824>LEFT = 1  RIGHT = 0");
    EXPECT_EQ(TestTicket[21].size(), 58u);
    EXPECT_EQ(TestTicket[22].size(), 58u);
    // 58 characters is the longest any text may be, and the texts at index 21 and 22 reach it
    // exactly.
    for (std::string_view text : TestTicket) {
        EXPECT_LE(text.size(), 58u);
    }
}

class HpTestFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/zarvo-hp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ / "hp_id.prn";
    }
    // Also clears a file whose permissions were taken away, since deleting it needs rights on the
    // folder, not on the file.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void WriteFile(const std::string& content) {
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file before a test sends it. Binary mode keeps the bytes as given.
        std::ofstream(path_, std::ios::binary) << content;
    }

    std::filesystem::path dir_;
    std::filesystem::path path_;
};

// Counts 0 to 255 and starts again: 300 bytes are 0..255 followed by 0..43. The zero bytes would
// expose a sender that treats the content as text ending at the first zero.
std::string EveryByteValue(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        bytes.push_back(static_cast<char>(i % 256));
    }
    return bytes;
}

struct ChunkCase {
    std::size_t fileSize;
    std::vector<std::size_t> chunks;
};

// GoogleTest finds this by its name and argument type and uses it to describe the parameter in its
// messages.
void PrintTo(const ChunkCase& c, std::ostream* out) {
    *out << c.fileSize << " bytes";
}

class HpChunkTest : public HpTestFileTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(HpChunkTest, SendsTheFileUnchangedInRawChunksOfAtMost128) {
    const std::string content = EveryByteValue(GetParam().fileSize);
    WriteFile(content);
    IoBuffer buffer{};
    RecordingLink link;
    testing::internal::CaptureStdout();
    SendHpTestFile(buffer, link, path_.c_str());
    // A file sent whole leaves standard output empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::vector<std::size_t> chunks;
    std::string sent;
    for (const auto& write : link.writes) {
        EXPECT_FALSE(write.text);
        chunks.push_back(write.bytes.size());
        sent += write.bytes;
    }
    // Sizes are compared as well as content, so a wrong split fails even if the joined bytes are
    // right. 300 bytes give 128, 128 and 44; exactly 256 give two pieces with no empty one after
    // them.
    EXPECT_EQ(chunks, GetParam().chunks);
    EXPECT_EQ(sent, content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HpChunkTest,
                         ::testing::Values(ChunkCase{0, {}}, ChunkCase{1, {1}},
                                           ChunkCase{128, {128}}, ChunkCase{129, {128, 1}},
                                           ChunkCase{256, {128, 128}},
                                           ChunkCase{300, {128, 128, 44}}));

// Anything but a regular file is refused before a byte is read: a FIFO without a writer would
// block the tool for good, and a device such as /dev/zero never ends.
TEST_F(HpTestFileTest, OnlyARegularFileIsSentAndAnythingElseSaysWhyOnStandardError) {
    struct Case {
        const char* name;
        // Puts the row's kind of entry at the path; the missing file's version does nothing.
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const auto&) {}, "No such file or directory"},
        {"folder", [](const auto& p) { std::filesystem::create_directory(p); },
         "is a folder, not a regular file"},
        {"FIFO", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is a FIFO, not a regular file"},
        {"link to /dev/zero",
         [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is a device, not a regular file"},
        {"dangling link",
         [this](const auto& p) { std::filesystem::create_symlink(dir_ / "gone.prn", p); },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before left there. A symbolic link is removed itself, not its
        // target, so /dev/zero is untouched.
        std::filesystem::remove_all(path_);
        c.make(path_);
        IoBuffer buffer{};
        RecordingLink link;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SendHpTestFile(buffer, link, path_.c_str());
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to find hp_id.prn");
        EXPECT_TRUE(link.writes.empty());
        // rfind with position 0 can match only at the very start, so this is a prefix check; the
        // rest of the line is left open.
        EXPECT_EQ(errors.rfind("hp_id.prn: " + path_.string() + ": " + c.reason, 0), 0u) << errors;
        // One newline means one complete line per refusal.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

TEST_F(HpTestFileTest, AnUnreadableFileNamesItsPathAndTheSystemsReason) {
    // Root is not held back by permission bits, so the open would succeed and the test would fail.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    WriteFile("secret");
    std::filesystem::permissions(path_, std::filesystem::perms::none);
    IoBuffer buffer{};
    RecordingLink link;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SendHpTestFile(buffer, link, path_.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hp_id.prn: " + path_.string() + ": Permission denied\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to find hp_id.prn");
    EXPECT_TRUE(link.writes.empty());
}

// The relative default name is reported as the full path the tool looked at.
TEST_F(HpTestFileTest, MissingDefaultFileNamesTheWorkingDirectory) {
    // The working directory is shared by the whole process, so it is restored before the result is
    // checked.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    IoBuffer buffer{};
    RecordingLink link;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SendHpTestFile(buffer, link);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The text is dropped, but the capture must still be ended: GoogleTest allows one capture of a
    // stream at a time.
    testing::internal::GetCapturedStdout();
    std::filesystem::current_path(before);
    // The folder is resolved with canonical because the system reports the working directory
    // without symbolic links, which the temporary path may contain.
    EXPECT_EQ(errors, "hp_id.prn: " + (std::filesystem::canonical(dir_) / "hp_id.prn").string() +
                          ": No such file or directory\n");
}

struct GapCase {
    const char* name;
    std::size_t fileSize;
    std::size_t shortWrite; // index of the raw write the printer does not take whole
    std::size_t taken;      // of that write's bytes
    std::size_t writes;     // raw writes made in all
    const char* line;       // what standard output gets
};

class HpGapTest : public HpTestFileTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(HpGapTest, StopsAtTheFirstPieceNotTakenWholeAndSaysHowMuchWentOut) {
    const GapCase& c = GetParam();
    const std::string content = EveryByteValue(c.fileSize);
    WriteFile(content);
    IoBuffer buffer{};
    RecordingLink link;
    // Every piece is taken whole except the one at the row's index, which is cut to the row's
    // count.
    link.takes = [&](std::size_t index, std::size_t n) {
        return index == c.shortWrite ? c.taken : n;
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SendHpTestFile(buffer, link, path_.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TEST: took " + std::to_string(c.taken) + "\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    // Nothing after the gap: the writes made are the file's first pieces, in order.
    ASSERT_EQ(link.writes.size(), c.writes);
    // Holds the bytes offered, including the part of the last piece that was not taken. With 300
    // bytes and a gap in the second piece it is 256 long, although only 188 were sent.
    std::string offered;
    for (const auto& write : link.writes) {
        offered += write.bytes;
    }
    EXPECT_TRUE(offered == content.substr(0, offered.size()));
}

// The count in each line is the full pieces before the gap plus what was taken of the short one:
// 100 * 128 + 0 = 12800, 128 + 60 = 188, and 2 * 128 + 43 = 299.
INSTANTIATE_TEST_SUITE_P(
    Gaps, HpGapTest,
    ::testing::Values(
        GapCase{"NothingTakenAtAll", 32768, 0, 0, 1,
                "\nhp_id.prn: 0 of 32768 bytes sent; the printer took no more, so the rest was "
                "not sent.\n"},
        GapCase{"PausedInTheMiddle", 32768, 100, 0, 101,
                "\nhp_id.prn: 12800 of 32768 bytes sent; the printer took no more, so the rest "
                "was not sent.\n"},
        GapCase{"PartOfAPieceTaken", 300, 1, 60, 2,
                "\nhp_id.prn: 188 of 300 bytes sent; the printer took no more, so the rest was "
                "not sent.\n"},
        GapCase{"ShortLastPiece", 300, 2, 43, 3,
                "\nhp_id.prn: 299 of 300 bytes sent; the printer took no more, so the rest was "
                "not sent.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HpTestFileTest, ReadsHpIdPrnFromTheWorkingDirectoryByDefault) {
    // The literal is split after the escape because E is a hex digit and would otherwise be read
    // as part of it.
    WriteFile("\x1b"
              "E"
              "PCL");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    IoBuffer buffer{};
    RecordingLink link;
    SendHpTestFile(buffer, link);
    std::filesystem::current_path(before);
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0].bytes, "\x1b"
                                    "EPCL");
}

TEST_F(HpTestFileTest, AFileThatShrinksWhileSentEndsWithItsLastRealByte) {
    // Large enough that the shrink happens beyond what the stream has read ahead.
    constexpr std::size_t kLength = 4 << 20;
    // A quarter of the file, 1 MiB, which is 8192 pieces of 128 bytes.
    constexpr std::size_t kShrunk = 1 << 20;
    const std::string content = EveryByteValue(kLength);
    WriteFile(content);
    IoBuffer buffer{};
    RecordingLink link;
    link.afterWrite = [&] {
        // True only during the first write, so the file is cut once, with 128 bytes already out
        // and the sender still holding it open.
        if (link.writes.size() == 1) {
            std::filesystem::resize_file(path_, kShrunk);
        }
    };
    SendHpTestFile(buffer, link, path_.c_str());

    std::string sent;
    for (const auto& write : link.writes) {
        sent += write.bytes;
    }
    // Nothing but bytes of the file goes out: no stale buffer contents, no zero padding.
    EXPECT_EQ(sent.size(), kShrunk);
    // Compared inside EXPECT_TRUE, so a failure does not print two strings of a megabyte.
    EXPECT_TRUE(sent == content.substr(0, kShrunk));
}

} // namespace
} // namespace zarvo
