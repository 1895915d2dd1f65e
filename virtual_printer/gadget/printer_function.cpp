#include "printer_function.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/usb/g_printer.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zarvo::vp {

std::string PrinterFunction::Open(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    path_ = path;
    return {};
}

void PrinterFunction::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool PrinterFunction::SetStatus(std::uint8_t status) {
    // The status travels in the argument itself, not behind a pointer.
    return fd_ >= 0 &&
           ::ioctl(fd_, GADGET_SET_PRINTER_STATUS, static_cast<unsigned long>(status)) >= 0;
}

bool PrinterFunction::Read(std::vector<std::uint8_t>& bytes) {
    std::uint8_t block[8192];
    while (true) {
        const ssize_t got = ::read(fd_, block, sizeof block);
        if (got > 0) {
            bytes.insert(bytes.end(), block, block + got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN means drained, the good ending. End of file or another error counts as failure,
        // though bytes already appended stay.
        return got < 0 && errno == EAGAIN;
    }
}

void PrinterFunction::Queue(std::span<const std::uint8_t> bytes) {
    queued_.insert(queued_.end(), bytes.begin(), bytes.end());
}

bool PrinterFunction::WriteQueued() {
    while (!queued_.empty()) {
        const ssize_t put = ::write(fd_, queued_.data(), queued_.size());
        if (put < 0) {
            // What was not taken stays queued for the next POLLOUT.
            return errno == EAGAIN || errno == EINTR;
        }
        queued_.erase(queued_.begin(), queued_.begin() + put);
    }
    return true;
}

std::vector<std::string> PrinterNodes() {
    std::vector<std::string> nodes;
    if (DIR* dir = ::opendir("/dev")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, "g_printer", 9) == 0) {
                nodes.push_back(std::string("/dev/") + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    // Text order: g_printer10 comes before g_printer2.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

} // namespace zarvo::vp
