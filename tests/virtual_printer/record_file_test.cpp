// The --record file of the faces: what a test reads back of what reached the printer.
#include "sticky_folder.h"
#include "zarvo/vp/record_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zarvo::vp {
namespace {

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("zarvo-record-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Binary mode keeps each byte as written. A file that cannot be opened reads as empty text,
    // not as an error.
    std::string Slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path folder;
};

TEST_F(RecordFileTest, EveryByteIsWrittenInTheOrderReceivedAndAnOldRecordIsEmptied) {
    const auto path = folder / "sent.bin";
    // Longer than the six bytes written first, so any rest of it would show in the first
    // comparison.
    std::ofstream(path) << "from an earlier run";
    {
        // The inner block destroys the record before the second reading, while the first reading
        // happens with it still open.
        RecordFile record;
        ASSERT_EQ(record.Open(path), "");
        const std::vector<std::uint8_t> first{'<', 'S', '1', '>', 0x00, 0xFF};
        const std::vector<std::uint8_t> big(100000, 0x1B);
        ASSERT_TRUE(record.Write(first));
        // The length is given because the text holds a zero byte: without it the string would end
        // after "<S1>".
        EXPECT_EQ(Slurp(path), std::string("<S1>\0\xFF", 6)) << "there while the face runs";
        ASSERT_TRUE(record.Write(big));
    }
    const std::string recorded = Slurp(path);
    ASSERT_EQ(recorded.size(), 6u + 100000u);
    EXPECT_EQ(recorded.substr(6), std::string(100000, '\x1B'));
}

TEST_F(RecordFileTest, WithoutAPathNothingIsRecorded) {
    RecordFile record;
    EXPECT_EQ(record.Open(""), "");
    // Write reports success with no file behind it, so a caller need not ask whether a record is
    // kept.
    EXPECT_TRUE(record.Write(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(RecordFileTest, AFileThatCannotBeWrittenNamesItsPathAndTheReason) {
    RecordFile record;
    // Open creates the file but not the folder above it, so the system's own reason comes back
    // after the path.
    const auto path = folder / "no-such-folder" / "sent.bin";
    EXPECT_EQ(record.Open(path), "cannot write " + path.string() + ": No such file or directory");
}

// A face may run as root: a link another user put in a sticky folder must not turn the
// record into an overwrite of the file it names.
TEST(RecordFileRootTest, AStrangersLinkInAStickyFolderIsRefusedAndItsTargetKept) {
    if (!files_test::StickyFolder::MayGiveAway()) {
        GTEST_SKIP() << "only root can put another user's link in place";
    }
    files_test::StickyFolder folder;
    const auto victim = folder.Private() / "victim";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Open meets the link.
    std::ofstream(victim) << "precious";
    const auto link = folder.Shared() / "record.bin";
    ASSERT_TRUE(files_test::StickyFolder::PlantLink(victim, link));

    RecordFile record;
    EXPECT_EQ(record.Open(link), "cannot write " + link.string() +
                                     ": a symbolic link that user 65534 put in "
                                     "the sticky folder " +
                                     folder.Shared().string() + ": not followed");
    // Open empties an existing record, so following the link would have lost this text even
    // without a Write.
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

} // namespace
} // namespace zarvo::vp
