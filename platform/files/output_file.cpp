/*
 * Opens a file for writing in two stages: the path walk ends on an open folder and one name, and
 * OpenLeaf then opens that name relative to the folder's descriptor, so the folders before it are
 * not looked up a second time. Emptying the file comes last, once the descriptor has been compared
 * with what the walk saw. Failures come back as fd -1 with a reason. WriteAll works on a
 * descriptor alone and shares no state with the opening.
 */
#include "zarvo/files/output_file.h"

#include "path_walk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::files {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    // An inode number is unique only within its file system, so the device has to match too.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

OutputFile Refused(std::string reason) {
    return {-1, std::move(reason)};
}

OutputFile SystemRefused() {
    return Refused(std::strerror(errno));
}

// Opens the name the walk ended on, existing or not; the last name's own checks are here.
OutputFile OpenLeaf(const WalkEnd& end, int access) {
    const int folder = end.folder.Get();
    if (!end.exists) {
        if (end.throughLink) {
            return Refused("a symbolic link to a missing file: no file is created through a link");
        }
        const int fd =
            ::openat(folder, end.name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        return fd >= 0 ? OutputFile{fd, {}} : SystemRefused();
    }
    // O_NOFOLLOW is left out here, because it would make the open fail on the very link the kernel
    // is to follow.
    if (end.kernelLink) {
        const int fd = ::openat(folder, end.name.c_str(), access);
        return fd >= 0 ? OutputFile{fd, {}} : SystemRefused();
    }
    if ((S_ISREG(end.info.st_mode) || S_ISFIFO(end.info.st_mode)) &&
        !TrustedInFolder(end.folderInfo, end.info)) {
        return Refused("a file that user " + std::to_string(end.info.st_uid) +
                       " put in the sticky folder " + end.folderPath + ": not opened");
    }
    const int fd = ::openat(folder, end.name.c_str(), access | O_NOFOLLOW);
    if (fd < 0) {
        return SystemRefused();
    }
    // The name may have changed hands between the walk's stat and this open, so the opened file
    // must be the one that was checked.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, end.info)) {
        ::close(fd);
        return Refused("it was replaced while it was opened");
    }
    return {fd, {}};
}

} // namespace

OutputFile OpenOutputFile(const std::string& path, WriteMode mode) {
    const WalkEnd end = WalkToLastName(path);
    if (!end.reason.empty()) {
        return Refused(end.reason);
    }
    const int access = O_WRONLY | O_CLOEXEC | (mode == WriteMode::kAppend ? O_APPEND : 0);
    OutputFile file = OpenLeaf(end, access);
    struct stat opened {};
    // O_TRUNC in the open would empty a file before the comparison in OpenLeaf; ftruncate waits
    // until it has passed.
    if (file.fd >= 0 && mode == WriteMode::kTruncate && ::fstat(file.fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && ::ftruncate(file.fd, 0) != 0) {
        file.reason = std::strerror(errno);
        ::close(file.fd);
        file.fd = -1;
    }
    return file;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 ends the loop too, as trying again might never make progress.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace zarvo::files
