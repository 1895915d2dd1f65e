// A pseudo-terminal for the port tests: the test plays the printer on the master side and
// the port layer opens the slave through path, as it would /dev/ttyS0. path is a symlink to
// the slave in a folder of the pair's own: lock files are named after the path a tool is
// given, so no other program that had the pseudo-terminal's number, and may still hold a lock
// for it, meets the test (nor a lock of the test's another program).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace zarvo::ports::testing {

class PtyPair {
public:
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            std::abort();
        }
        char name[128];
        ::ptsname_r(master, name, sizeof name);
        device = name;
        const char* tmp = std::getenv("TMPDIR");
        folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo-pty.XXXXXX";
        // Readable by all, as the pseudo-terminal is: a test may open it as another user.
        if (::mkdtemp(folder_.data()) == nullptr || ::chmod(folder_.c_str(), 0755) != 0) {
            std::abort();
        }
        path = folder_ + "/port";
        if (::symlink(name, path.c_str()) != 0) {
            std::abort();
        }
        // Held open so the line stays up and bytes wait for the port's open; raw, so nothing
        // the test sends is echoed before the port is configured.
        held = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios line{};
        ::tcgetattr(held, &line);
        ::cfmakeraw(&line);
        ::tcsetattr(held, TCSANOW, &line);
    }
    ~PtyPair() {
        ::close(held);
        ::close(master);
        ::unlink(path.c_str());
        ::rmdir(folder_.c_str());
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    void Send(const std::vector<std::uint8_t>& bytes) const {
        if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
    }

    // What the port has written, waiting at most timeoutMs for the first byte and then
    // until 100 ms pass without more.
    std::vector<std::uint8_t> Take(int timeoutMs = 1000) const {
        std::vector<std::uint8_t> bytes;
        int wait = timeoutMs;
        while (true) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, wait) <= 0) {
                return bytes;
            }
            std::uint8_t block[4096];
            const ssize_t got = ::read(master, block, sizeof block);
            if (got <= 0) {
                return bytes;
            }
            bytes.insert(bytes.end(), block, block + got);
            wait = 100;
        }
    }

    // Waits until at least n bytes (1..255) the master sent wait in the line's input, where the
    // port reads them: with VMIN at n, poll() on the slave says ready only once n are there.
    // The line's settings are put back; false when they did not come within timeoutMs.
    bool WaitForInput(std::size_t n, int timeoutMs = 2000) const {
        const termios line = Line();
        termios counting = line;
        counting.c_cc[VMIN] = static_cast<cc_t>(n);
        counting.c_cc[VTIME] = 0;
        ::tcsetattr(held, TCSANOW, &counting);
        pollfd ready{held, POLLIN, 0};
        const bool came = ::poll(&ready, 1, timeoutMs) == 1;
        ::tcsetattr(held, TCSANOW, &line);
        return came;
    }

    // Fills the line until it takes no more: the port's writes then wait and time out. The
    // kernel moves written bytes on towards the master in the background, so after each
    // refusal it waits for the line to say it takes bytes again (poll() on the slave), and
    // stops when that does not come within settleMs.
    void FillUntilFull(int settleMs = 200) const {
        const std::vector<std::uint8_t> block(4096, 'f');
        const int flags = ::fcntl(held, F_GETFL);
        ::fcntl(held, F_SETFL, flags | O_NONBLOCK);
        do {
            for (std::size_t size = block.size(); size > 0; size /= 2) {
                while (::write(held, block.data(), size) > 0) {
                }
            }
        } while (Writable(settleMs));
        ::fcntl(held, F_SETFL, flags);
    }

    termios Line() const {
        termios line{};
        ::tcgetattr(held, &line);
        return line;
    }

    int master = -1;
    int held = -1;
    std::string device; // the slave, /dev/pts/N
    std::string path;   // the link to it, for the port layer and the tools

private:
    bool Writable(int timeoutMs) const {
        pollfd ready{held, POLLOUT, 0};
        return ::poll(&ready, 1, timeoutMs) == 1;
    }

    std::string folder_;
};

} // namespace zarvo::ports::testing
