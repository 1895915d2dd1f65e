#include "zarvo/vp/record_file.h"

#include "zarvo/files/output_file.h"

#include <cerrno>
#include <unistd.h>

namespace zarvo::vp {

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string RecordFile::Open(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const files::OutputFile file = files::OpenOutputFile(path, files::WriteMode::kTruncate);
    fd_ = file.fd;
    if (fd_ < 0) {
        return "cannot write " + path + ": " + file.reason;
    }
    return {};
}

bool RecordFile::Write(std::span<const std::uint8_t> bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // After a short write, 4 of 10 bytes say, the loop goes on with the other 6.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace zarvo::vp
