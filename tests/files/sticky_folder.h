// A folder of the test's own that is shared as /tmp is (sticky, world-writable), and files
// that another user has put there. Giving a file to another user needs root; a test that
// needs it skips otherwise.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::files_test {

// Nobody's user id: no file of the test's belongs to it.
inline constexpr uid_t kOtherUser = 65534;

class StickyFolder {
public:
    StickyFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-files-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
            std::filesystem::create_directory(root_ / "shared");
            ::chmod((root_ / "shared").c_str(), 01777);
        }
    }
    ~StickyFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    StickyFolder(const StickyFolder&) = delete;
    StickyFolder& operator=(const StickyFolder&) = delete;

    // A private folder (mode 0700) and the sticky one inside it.
    const std::filesystem::path& Private() const { return root_; }
    std::filesystem::path Shared() const { return root_ / "shared"; }

    // A symbolic link at link to target, as user `owner` would have made it.
    static bool PlantLink(const std::filesystem::path& target, const std::filesystem::path& link,
                          uid_t owner = kOtherUser) {
        std::error_code failed;
        std::filesystem::create_symlink(target, link, failed);
        return !failed && GiveTo(link, owner);
    }
    // Gives path (itself, not what a link names) to owner; false when this process may not.
    static bool GiveTo(const std::filesystem::path& path, uid_t owner = kOtherUser) {
        return ::lchown(path.c_str(), owner, static_cast<gid_t>(-1)) == 0;
    }
    static bool MayGiveAway() { return ::geteuid() == 0; }

private:
    std::filesystem::path root_;
};

} // namespace zarvo::files_test
