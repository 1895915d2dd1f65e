/*
 * Opens a file first and judges it afterwards through its descriptor, so the file that was checked
 * is also the one that is read, whatever happens to the name. ReadSmallFile joins the open, the
 * bounded read and the close. InputFile does not close its descriptor by itself, so whoever calls
 * OpenRegularFile directly has to.
 */
#include "zarvo/files/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::files {
namespace {

std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return S_ISDIR(mode) ? "a folder" : "not a file";
}

// What stands at path when an open without following refused it.
std::string LinkReason(const std::string& path) {
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
        // The link may be gone by this second look, or the error may come from links earlier in
        // the path; the system's own text is then used.
        return std::strerror(ELOOP);
    }
    return "a symbolic link to " + std::string(target, static_cast<std::size_t>(length)) +
           ", not a regular file";
}

} // namespace

InputFile OpenRegularFile(const std::string& path, Links links) {
    // O_NOCTTY keeps a terminal found at this path from becoming the process's controlling
    // terminal.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0);
    InputFile file;
    file.fd = ::open(path.c_str(), flags);
    if (file.fd < 0) {
        // ENOTDIR means that a name on the way is no folder, so nothing can exist at the path.
        file.missing = errno == ENOENT || errno == ENOTDIR;
        // When links are followed, ELOOP means too many of them and is reported as the system's
        // error.
        file.notRegular = errno == ELOOP && links == Links::kRefuse;
        file.reason = file.notRegular ? LinkReason(path) : std::strerror(errno);
        return file;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        file.reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        file.notRegular = true;
        file.reason = KindOf(info.st_mode) + ", not a regular file";
    }
    if (!file.reason.empty()) {
        ::close(file.fd);
        file.fd = -1;
    }
    return file;
}

bool ReadAtMost(int fd, std::size_t limit, std::string& text) {
    text.clear();
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        // Tested before appending, so text never grows past the limit. With a limit of 65536, a
        // file of exactly that size is taken and one more byte gives EFBIG.
        if (text.size() + static_cast<std::size_t>(got) > limit) {
            errno = EFBIG;
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

SmallFile ReadSmallFile(const std::string& path, std::size_t limit, Links links) {
    SmallFile small;
    const InputFile file = OpenRegularFile(path, links);
    if (file.fd < 0) {
        small.missing = file.missing;
        small.reason = file.reason;
        return small;
    }
    small.read = ReadAtMost(file.fd, limit, small.text);
    if (!small.read) {
        // The reason is made before the close below, which could change errno. The part already
        // read is then dropped, so a failed read leaves no text.
        small.reason = errno == EFBIG ? "larger than " + std::to_string(limit) + " bytes"
                                      : std::strerror(errno);
        small.text.clear();
    }
    ::close(file.fd);
    return small;
}

} // namespace zarvo::files
