// The serial face's --link: a symlink that is re-pointed in one step and never replaces a
// file that is not a link.
#include "zarvo/vp/device_link.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder and the path of a link inside it. The link itself is not created
// here, so a test starts with the name free.
class DeviceLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zarvo-link-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = (folder / "printer").string();
    }
    // remove_all deletes a symlink itself and does not follow it, so targets such as /dev/null are
    // not touched.
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string path;
};

TEST_F(DeviceLinkTest, PointsRepointsAndGoesWithTheObjectLeavingNothingElse) {
    {
        // The inner block ends the object's life before the last check, which tests that the
        // destructor takes the link away.
        DeviceLink link(path);
        ASSERT_EQ(link.Point("/dev/null"), "");
        EXPECT_EQ(fs::read_symlink(path), "/dev/null");
        ASSERT_EQ(link.Point("/dev/zero"), "");
        EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "no temporary name is left";
    }
    EXPECT_FALSE(fs::is_symlink(path));
}

TEST_F(DeviceLinkTest, RemoveLeavesALinkThatAnotherHasRepointed) {
    DeviceLink link(path);
    ASSERT_EQ(link.Point("/dev/null"), "");
    // Plays another program taking over the name. The link now leads to /dev/zero and not to the
    // target this object set, so Remove must leave it.
    fs::remove(path);
    fs::create_symlink("/dev/zero", path);
    link.Remove();
    EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
}

TEST_F(DeviceLinkTest, AnOldLinkIsReplacedButAFileOrAFolderIsNot) {
    // The target does not exist, so a check that follows the link would report nothing there; the
    // link itself has to be looked at.
    fs::create_symlink("/nonexistent/old", path);
    DeviceLink link(path);
    EXPECT_EQ(link.Point("/dev/null"), "");
    EXPECT_EQ(fs::read_symlink(path), "/dev/null");
    // Frees the name for the next step. With the link still in place, the stream below would write
    // through it into /dev/null and no regular file would appear.
    link.Remove();

    std::ofstream(path) << "keep me";
    EXPECT_EQ(link.Point("/dev/null"),
              "--link " + path + " exists and is no symlink; it is left as it is");
    EXPECT_EQ(fs::file_size(path), 7u);
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_NE(link.Point("/dev/null"), "");
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(DeviceLinkTest, AFolderThatCannotHoldTheLinkIsToldWithTheReason) {
    // The folder "missing" is never made, so creating the link fails and the system's reason ends
    // the message.
    DeviceLink link((folder / "missing" / "printer").string());
    EXPECT_EQ(link.Point("/dev/null"), "cannot make the link " +
                                           (folder / "missing" / "printer").string() +
                                           ": No such file or directory");
}

TEST(DeviceLinkWithoutPathTest, MakesNothing) {
    DeviceLink link("");
    EXPECT_EQ(link.Point("/dev/null"), "");
}

} // namespace
} // namespace zarvo::vp
