// The kit's one open of a file a user names for writing: the kernel's rules for sticky
// folders applied whatever the machine sets, and pipes and devices given on purpose kept.
#include "sticky_folder.h"
#include "zarvo/files/output_file.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zarvo::files {
namespace {

using files_test::kOtherUser;
using files_test::StickyFolder;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Spit(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool WriteText(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Private().empty());
        victim = folder.Private() / "victim";
        Spit(victim, "precious");
    }
    void NeedRoot() {
        if (!StickyFolder::MayGiveAway()) {
            GTEST_SKIP() << "only root can put another user's file in place";
        }
    }

    StickyFolder folder;
    fs::path victim;
};

TEST_F(OutputFileTest, AMissingFileIsCreatedAnOwnFileEmptiedOrAppendedTo) {
    const fs::path fresh = folder.Shared() / "fresh.bin";
    OutputFile created = OpenOutputFile(fresh, WriteMode::kTruncate);
    ASSERT_GE(created.fd, 0) << created.reason;
    EXPECT_TRUE(WriteText(created.fd, "one"));
    ::close(created.fd);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::others_write, fs::perms::none);

    OutputFile appended = OpenOutputFile(fresh, WriteMode::kAppend);
    ASSERT_GE(appended.fd, 0) << appended.reason;
    EXPECT_TRUE(WriteText(appended.fd, "two"));
    ::close(appended.fd);
    EXPECT_EQ(Slurp(fresh), "onetwo");

    OutputFile emptied = OpenOutputFile(fresh, WriteMode::kTruncate);
    ASSERT_GE(emptied.fd, 0) << emptied.reason;
    ::close(emptied.fd);
    EXPECT_EQ(Slurp(fresh), "");
}

struct LinkCase {
    const char* name;
    fs::perms folderMode;
    bool folderOfOtherUser;
    bool linkOfOtherUser;
    bool followed;
};

class LinkRuleTest : public OutputFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkRuleTest, ALinkIsFollowedOnlyWhereNoStrangerCouldHavePlantedIt) {
    NeedRoot();
    const LinkCase& given = GetParam();
    const fs::path place = folder.Private() / "place";
    fs::create_directory(place);
    fs::permissions(place, given.folderMode);
    if (given.folderOfOtherUser) {
        ASSERT_TRUE(StickyFolder::GiveTo(place));
    }
    const fs::path link = place / "record.bin";
    ASSERT_TRUE(StickyFolder::PlantLink(victim, link, given.linkOfOtherUser ? kOtherUser : 0));

    for (WriteMode mode : {WriteMode::kAppend, WriteMode::kTruncate}) {
        OutputFile file = OpenOutputFile(link, mode);
        EXPECT_EQ(file.fd >= 0, given.followed) << file.reason;
        if (file.fd >= 0) {
            ::close(file.fd);
        } else {
            EXPECT_EQ(file.reason, "a symbolic link that user " + std::to_string(kOtherUser) +
                                       " put in the sticky folder " + place.string() +
                                       ": not followed");
        }
    }
    EXPECT_EQ(Slurp(victim), given.followed ? "" : "precious");
}

constexpr fs::perms kSticky = fs::perms::all | fs::perms::sticky_bit;
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRuleTest,
    ::testing::Values(LinkCase{"AStrangersLinkInAStickyFolder", kSticky, false, true, false},
                      LinkCase{"OnesOwnLinkInAStickyFolder", kSticky, false, false, true},
                      LinkCase{"TheFolderOwnersLinkInHisStickyFolder", kSticky, true, true, true},
                      LinkCase{"AStrangersLinkInAStickyFolderOnlyItsOwnerWrites",
                               fs::perms::owner_all | fs::perms::sticky_bit, false, true, true},
                      LinkCase{"AStrangersLinkInAWorldWritableFolderWithoutStickyBit",
                               fs::perms::all, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputFileTest, AStrangersLinkInAFolderOnTheWayIsNotFollowedEither) {
    NeedRoot();
    ASSERT_TRUE(StickyFolder::PlantLink(folder.Private(), folder.Shared() / "logs"));
    OutputFile file = OpenOutputFile(folder.Shared() / "logs" / "victim", WriteMode::kTruncate);
    EXPECT_EQ(file.fd, -1);
    EXPECT_THAT(file.reason, ::testing::EndsWith("put in the sticky folder " +
                                                 folder.Shared().string() + ": not followed"));
    EXPECT_EQ(Slurp(victim), "precious");
}

TEST_F(OutputFileTest, AStrangersFileOrPipeInAStickyFolderIsNotOpened) {
    NeedRoot();
    const fs::path planted = folder.Shared() / "planted.bin";
    const fs::path pipe = folder.Shared() / "planted.pipe";
    Spit(planted, "precious");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    for (const fs::path& path : {planted, pipe}) {
        ASSERT_TRUE(StickyFolder::GiveTo(path));
        for (WriteMode mode : {WriteMode::kAppend, WriteMode::kTruncate}) {
            // A pipe without a reader would hold a blocking open for ever: it is never opened.
            OutputFile file = OpenOutputFile(path, mode);
            EXPECT_EQ(file.fd, -1) << path;
            EXPECT_EQ(file.reason, "a file that user " + std::to_string(kOtherUser) +
                                       " put in the sticky folder " + folder.Shared().string() +
                                       ": not opened");
        }
    }
    EXPECT_EQ(Slurp(planted), "precious");

    // Outside a sticky folder the same stranger's file is the user's to name.
    const fs::path mine = folder.Private() / "given.bin";
    fs::rename(planted, mine);
    OutputFile file = OpenOutputFile(mine, WriteMode::kAppend);
    EXPECT_GE(file.fd, 0) << file.reason;
    ::close(file.fd);
}

TEST_F(OutputFileTest, NoFileIsCreatedThroughALinkToAMissingOne) {
    const fs::path missing = folder.Private() / "created-by-the-link";
    const fs::path link = folder.Private() / "dangling";
    fs::create_symlink(missing, link);
    OutputFile file = OpenOutputFile(link, WriteMode::kTruncate);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(file.reason, "a symbolic link to a missing file: no file is created through a link");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(OutputFileTest, ALinkOfOnesOwnToAnExistingFileIsFollowed) {
    const fs::path relative = folder.Private() / "sub";
    fs::create_directory(relative);
    fs::create_symlink("../victim", relative / "link");
    OutputFile file = OpenOutputFile(relative / "link", WriteMode::kAppend);
    ASSERT_GE(file.fd, 0) << file.reason;
    EXPECT_TRUE(WriteText(file.fd, "+"));
    ::close(file.fd);
    EXPECT_EQ(Slurp(victim), "precious+");
}

TEST_F(OutputFileTest, APipeOrDeviceGivenOnPurposeIsWrittenAsItIs) {
    // The user's own named pipe: the open waits for its reader, as a shell's redirection.
    const fs::path pipe = folder.Private() / "to-reader";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string heard;
    std::thread reader([&] { heard = Slurp(pipe); });
    OutputFile file = OpenOutputFile(pipe, WriteMode::kTruncate);
    EXPECT_GE(file.fd, 0) << file.reason;
    EXPECT_TRUE(WriteText(file.fd, "<S1>"));
    ::close(file.fd);
    reader.join();
    EXPECT_EQ(heard, "<S1>");

    // A descriptor's link under /proc, as --record /dev/stdout reaches it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    file = OpenOutputFile("/proc/self/fd/" + std::to_string(ends[1]), WriteMode::kTruncate);
    ASSERT_GE(file.fd, 0) << file.reason;
    EXPECT_TRUE(WriteText(file.fd, "ok"));
    ::close(file.fd);
    ::close(ends[1]);
    char got[8] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 2);
    EXPECT_STREQ(got, "ok");
    ::close(ends[0]);

    file = OpenOutputFile("/dev/null", WriteMode::kTruncate);
    EXPECT_GE(file.fd, 0) << file.reason;
    ::close(file.fd);
}

TEST_F(OutputFileTest, WhatTheSystemRefusesIsSaidInItsWords) {
    const fs::path loop = folder.Private() / "loop";
    fs::create_symlink("loop", loop);
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {"", "no file name"},
        {folder.Private() / "no-folder" / "x", "No such file or directory"},
        {folder.Private(), "Is a directory"},
        {victim / "x", "Not a directory"},
        {loop, "Too many levels of symbolic links"},
    };
    for (const auto& given : cases) {
        OutputFile file = OpenOutputFile(given.path, WriteMode::kTruncate);
        EXPECT_EQ(file.fd, -1) << given.path;
        EXPECT_EQ(file.reason, given.reason) << given.path;
    }
}

} // namespace
} // namespace zarvo::files
