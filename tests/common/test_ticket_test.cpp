// The test ticket and the HP test file sender, over a link that records every write.
#include "common/test_ticket.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

struct RecordingLink : PrinterLink {
    struct Write {
        bool text;
        std::string bytes;
    };
    void WriteText(const IoBuffer& buffer) override {
        writes.push_back(
            {true, std::string(reinterpret_cast<const char*>(buffer.bytes), TextLength(buffer))});
    }
    void WriteBytes(const IoBuffer& buffer, std::size_t n) override {
        writes.push_back({false, std::string(reinterpret_cast<const char*>(buffer.bytes), n)});
        if (afterWrite) {
            afterWrite();
        }
    }
    std::vector<Write> writes;
    std::function<void()> afterWrite;
};

TEST(SendTestTicketTest, SendsTheTwentyFiveTextsEachAsItsOwnTextWrite) {
    IoBuffer buffer{};
    RecordingLink link;
    SendTestTicket(buffer, link);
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
    for (std::string_view text : TestTicket) {
        EXPECT_LE(text.size(), 58u);
    }
}

class HpTestFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zarvo-hp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ / "hp_id.prn";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void WriteFile(const std::string& content) {
        std::ofstream(path_, std::ios::binary) << content;
    }

    std::filesystem::path dir_;
    std::filesystem::path path_;
};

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

class HpChunkTest : public HpTestFileTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(HpChunkTest, SendsTheFileUnchangedInRawChunksOfAtMost128) {
    const std::string content = EveryByteValue(GetParam().fileSize);
    WriteFile(content);
    IoBuffer buffer{};
    RecordingLink link;
    testing::internal::CaptureStdout();
    SendHpTestFile(buffer, link, path_.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::vector<std::size_t> chunks;
    std::string sent;
    for (const auto& write : link.writes) {
        EXPECT_FALSE(write.text);
        chunks.push_back(write.bytes.size());
        sent += write.bytes;
    }
    EXPECT_EQ(chunks, GetParam().chunks);
    EXPECT_EQ(sent, content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HpChunkTest,
                         ::testing::Values(ChunkCase{0, {}}, ChunkCase{1, {1}},
                                           ChunkCase{128, {128}}, ChunkCase{129, {128, 1}},
                                           ChunkCase{256, {128, 128}},
                                           ChunkCase{300, {128, 128, 44}}));

TEST_F(HpTestFileTest, MissingFileSaysSoAndSendsNothing) {
    IoBuffer buffer{};
    RecordingLink link;
    testing::internal::CaptureStdout();
    SendHpTestFile(buffer, link, path_.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to find hp_id.prn");
    EXPECT_TRUE(link.writes.empty());
}

TEST_F(HpTestFileTest, AFolderOfThatNameSaysSoAndSendsNothing) {
    std::filesystem::create_directory(path_);
    IoBuffer buffer{};
    RecordingLink link;
    testing::internal::CaptureStdout();
    SendHpTestFile(buffer, link, path_.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to find hp_id.prn");
    EXPECT_TRUE(link.writes.empty());
}

TEST_F(HpTestFileTest, ReadsHpIdPrnFromTheWorkingDirectoryByDefault) {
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
    constexpr std::size_t kShrunk = 1 << 20;
    const std::string content = EveryByteValue(kLength);
    WriteFile(content);
    IoBuffer buffer{};
    RecordingLink link;
    link.afterWrite = [&] {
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
    EXPECT_TRUE(sent == content.substr(0, kShrunk));
}

} // namespace
} // namespace zarvo
