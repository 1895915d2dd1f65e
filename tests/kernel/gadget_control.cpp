#include "gadget_control.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zarvo::test {

bool TellGadget(const std::string& command) {
    const char* path = std::getenv("ZARVO_GADGET_CONTROL");
    if (path == nullptr) {
        return false;
    }
    // The face holds its FIFO open for reading, so this open never waits.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::string line = command + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return written;
}

} // namespace zarvo::test
