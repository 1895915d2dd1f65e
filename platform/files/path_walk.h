// path_walk.h - a path walked one name at a time, with the kernel's protected_symlinks rule
// applied to every symbolic link on the way (output_file.h says why).
//
//   WalkToLastName(path)   the folder that holds the path's last name, open, and what is
//                          known of that name; reason set when the walk was refused or failed
//   TrustedInFolder(folder, entry)
//                          false for an entry of a sticky, world-writable folder that belongs
//                          neither to the running user nor to the folder's owner
#pragma once

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::files {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

struct WalkEnd {
    UniqueFd folder;        // O_PATH descriptor of the folder holding the last name
    std::string folderPath; // that folder as walked, for messages
    struct stat folderInfo {};
    std::string name;    // the last name, never a symbolic link unless kernelLink
    bool exists = false; // info holds the name's own status (not followed)
    struct stat info {};
    bool throughLink = false; // the last name came out of a symbolic link
    bool kernelLink = false;  // a link the kernel keeps under /proc, for the kernel to follow
    std::string reason;       // set when the walk stopped: refused, or the system's error
};

WalkEnd WalkToLastName(const std::string& path);
bool TrustedInFolder(const struct stat& folder, const struct stat& entry);

} // namespace zarvo::files
