/*
 * Keeps a symlink at path_ pointing at the current device. Point replaces the link by a rename and
 * then records the target, which Remove compares with the link before deleting it.
 */
#include "zarvo/vp/device_link.h"

#include <cerrno>
#include <cstring>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

std::string DeviceLink::Point(const std::string& target) {
    if (path_.empty()) {
        return {};
    }
    struct stat existing {};
    // lstat looks at the link itself, so one whose target has gone can still be replaced.
    if (::lstat(path_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        return "--link " + path_ + " exists and is no symlink; it is left as it is";
    }
    const std::string temporary = path_ + ".new-" + std::to_string(::getpid());
    ::unlink(temporary.c_str()); // left by a run of this process id that was killed
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
        return Reason("cannot make the link " + path_);
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        // The reason is read first, as unlink may change errno.
        std::string why = Reason("cannot make the link " + path_);
        ::unlink(temporary.c_str());
        return why;
    }
    target_ = target;
    return {};
}

void DeviceLink::Remove() {
    if (target_.empty()) {
        return;
    }
    char pointsAt[4096];
    const ssize_t size = ::readlink(path_.c_str(), pointsAt, sizeof pointsAt);
    // readlink adds no terminating zero, so size bounds the text. A link pointed elsewhere since
    // is left alone.
    if (size >= 0 && std::string(pointsAt, static_cast<std::size_t>(size)) == target_) {
        ::unlink(path_.c_str());
    }
    target_.clear();
}

} // namespace zarvo::vp
