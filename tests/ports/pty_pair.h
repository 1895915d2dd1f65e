// A pseudo-terminal for the port tests: the test plays the printer on the master side and
// the port layer opens the slave path, as it would /dev/ttyS0.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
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
        path = name;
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
    }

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

    termios Line() const {
        termios line{};
        ::tcgetattr(held, &line);
        return line;
    }

    int master = -1;
    int held = -1;
    std::string path;
};

} // namespace zarvo::ports::testing
