/*
 * Resolves a path by hand, with one open folder as the position and a queue of names still to
 * visit. Each turn takes the front name and looks at it without following it: a folder becomes the
 * new position, a link puts its target's names at the front of the queue, and the last name ends
 * the walk. WalkEnd carries the position and the findings throughout, and its reason has to be
 * tested before the rest is used.
 */
#include "path_walk.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/vfs.h>

namespace zarvo::files {
namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMostLinks = 40;

// Empty names and "." are dropped, so "/tmp//./log" gives "tmp" and "log". ".." is kept and opened
// like any other name, so it leads to the parent of the folder really reached, even after a link.
std::deque<std::string> NamesOf(std::string_view path) {
    std::deque<std::string> names;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        const std::string_view name = path.substr(0, end);
        if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
    }
    return names;
}

bool StartAt(WalkEnd& end, bool fromRoot) {
    // O_PATH gives a position to look names up from without needing read permission on the folder.
    end.folder = UniqueFd(::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The root is held as "", so that adding "/" and a name gives "/tmp" and not "//tmp".
    end.folderPath = fromRoot ? "" : ".";
    return end.folder.Get() >= 0;
}

bool OnProcFs(int folder) {
    struct statfs system {};
    return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

bool ReadLinkAt(int folder, const std::string& name, std::string& target) {
    char text[4096];
    const ssize_t length = ::readlinkat(folder, name.c_str(), text, sizeof text);
    // readlinkat cuts a long target without saying so and adds no terminator. A full buffer may
    // therefore hold only part of the target and is refused.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) {
        errno = length < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    target.assign(text, static_cast<std::size_t>(length));
    return true;
}

WalkEnd Stopped(WalkEnd end, std::string reason) {
    end.reason = std::move(reason);
    return end;
}

std::string FolderShown(const WalkEnd& end) {
    return end.folderPath.empty() ? "/" : end.folderPath;
}

} // namespace

bool TrustedInFolder(const struct stat& folder, const struct stat& entry) {
    // Both bits are needed for the rule to apply. In a folder of mode 1777 owned by user 0, an
    // entry of user 1000 passes for user 1000 but not for user 1001, while an entry of user 0
    // passes for both.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid;
}

WalkEnd WalkToLastName(const std::string& path) {
    WalkEnd end;
    std::deque<std::string> rest = NamesOf(path);
    // Paths such as "/" or "." name a folder and leave no last name to open.
    if (rest.empty()) {
        return Stopped(std::move(end), path.empty() ? "no file name" : std::strerror(EISDIR));
    }
    if (!StartAt(end, path.front() == '/')) {
        return Stopped(std::move(end), std::strerror(errno));
    }
    int links = 0;
    while (!rest.empty()) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        // Worked out anew each turn, because a link's target can put more names behind what was
        // the last one.
        const bool last = rest.empty();
        const int folder = end.folder.Get();
        if (::fstat(folder, &end.folderInfo) != 0) {
            return Stopped(std::move(end), std::strerror(errno));
        }
        struct stat entry {};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the last name may be missing; exists then stays false and the caller decides
            // whether to create it. A missing folder on the way is an error.
            if (errno == ENOENT && last) {
                end.name = std::move(name);
                return end;
            }
            return Stopped(std::move(end), std::strerror(errno));
        }
        if (S_ISLNK(entry.st_mode)) {
            if (!TrustedInFolder(end.folderInfo, entry)) {
                return Stopped(std::move(end), "a symbolic link that user " +
                                                   std::to_string(entry.st_uid) +
                                                   " put in the sticky folder " + FolderShown(end) +
                                                   ": not followed");
            }
            // Forty links are followed and the next one stops the walk, which also ends links that
            // point at each other.
            if (++links > kMostLinks) {
                return Stopped(std::move(end), std::strerror(ELOOP));
            }
            if (OnProcFs(folder)) {
                if (last) {
                    end.name = std::move(name);
                    end.exists = true;
                    end.info = entry;
                    end.kernelLink = true;
                    return end;
                }
                // Without O_NOFOLLOW, unlike the open further down, since here the kernel has to
                // follow the link.
                UniqueFd next(::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (next.Get() < 0) {
                    return Stopped(std::move(end), std::strerror(errno));
                }
                end.folder = std::move(next);
                end.folderPath += "/" + name;
                continue;
            }
            std::string target;
            if (!ReadLinkAt(folder, name, target)) {
                return Stopped(std::move(end), std::strerror(errno));
            }
            std::deque<std::string> targetNames = NamesOf(target);
            // A link to "/" has no names in it: as the last name it is a folder, but in the middle
            // of a path the walk goes on from the root.
            if (last && targetNames.empty()) {
                return Stopped(std::move(end), std::strerror(EISDIR));
            }
            // Once set it stays set, even when the target has several names. A link in the middle
            // of the path does not set it.
            end.throughLink = end.throughLink || last;
            // With "a/b" and a link "a" to "x/y", the queue becomes x, y, b. A relative target
            // goes on from the folder that holds the link; only an absolute one starts again at
            // the root.
            rest.insert(rest.begin(), targetNames.begin(), targetNames.end());
            if (target.starts_with('/') && !StartAt(end, true)) {
                return Stopped(std::move(end), std::strerror(errno));
            }
            continue;
        }
        if (last) {
            end.name = std::move(name);
            end.exists = true;
            end.info = entry;
            return end;
        }
        // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the stat, so
        // no link gets past the ownership rule.
        UniqueFd next(
            ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            return Stopped(std::move(end), std::strerror(errno));
        }
        end.folder = std::move(next);
        end.folderPath += "/" + name;
    }
    return end;
}

} // namespace zarvo::files
