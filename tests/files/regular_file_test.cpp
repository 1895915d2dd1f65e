// Reading a small file that anyone may have put in place: never waiting on a pipe or a
// device, never reading without end.
#include "sticky_folder.h"
#include "zarvo/files/regular_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zarvo::files {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Private().empty()); }
    fs::path At(const char* name) const { return folder.Private() / name; }

    files_test::StickyFolder folder;
};

TEST_F(RegularFileTest, ARegularFileIsReadWholeUpToTheLimit) {
    std::ofstream(At("exact")) << std::string(64, 'x');
    const SmallFile exact = ReadSmallFile(At("exact"), 64, Links::kRefuse);
    EXPECT_TRUE(exact.read) << exact.reason;
    EXPECT_EQ(exact.text, std::string(64, 'x'));

    const SmallFile over = ReadSmallFile(At("exact"), 63, Links::kRefuse);
    EXPECT_FALSE(over.read);
    EXPECT_EQ(over.text, "");
    EXPECT_EQ(over.reason, "larger than 63 bytes");

    fs::create_symlink(At("exact"), At("link"));
    EXPECT_TRUE(ReadSmallFile(At("link"), 64, Links::kFollow).read);
}

TEST_F(RegularFileTest, WhatIsNoRegularFileIsRefusedAtOnceAndNamed) {
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
    fs::create_symlink(At("pipe"), At("to-pipe"));
    fs::create_symlink("/nowhere", At("dangling"));
    fs::create_directory(At("folder"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = At("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        fs::path path;
        Links links;
        std::string reason;
        bool missing;
    } cases[] = {
        {At("pipe"), Links::kFollow, "a named pipe, not a regular file", false},
        {At("to-pipe"), Links::kFollow, "a named pipe, not a regular file", false},
        {"/dev/zero", Links::kFollow, "a character device, not a regular file", false},
        {At("folder"), Links::kFollow, "a folder, not a regular file", false},
        {At("socket"), Links::kFollow, "No such device or address", false},
        {At("dangling"), Links::kRefuse, "a symbolic link to /nowhere, not a regular file", false},
        {At("to-pipe"), Links::kRefuse,
         "a symbolic link to " + At("pipe").string() + ", not a regular file", false},
        {At("dangling"), Links::kFollow, "No such file or directory", true},
        {At("missing"), Links::kRefuse, "No such file or directory", true},
    };
    for (const auto& given : cases) {
        const SmallFile file = ReadSmallFile(given.path, 65536, given.links);
        EXPECT_FALSE(file.read) << given.path;
        EXPECT_EQ(file.reason, given.reason) << given.path;
        EXPECT_EQ(file.missing, given.missing) << given.path;
    }
    ::close(listener);
}

} // namespace
} // namespace zarvo::files
