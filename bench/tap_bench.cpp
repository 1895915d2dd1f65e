// Figures for the serial tap: what it adds to a byte's way each way, the CPU it uses while
// the line is quiet, and a 1 MiB file through it, once as fast as a pseudo-terminal takes it
// and once at the pace of a line of 921600 baud. The "device" is a pseudo-terminal whose other
// end this benchmark holds (for the paced run it reads no faster than the line would carry
// the bytes); each figure is set beside the same way without the tap, or the line's own time.
// Prints figures only; nothing here passes or fails.
// Bounds: at most 1 ms added to a byte's way, no CPU while quiet, the paced MiB in the line's
// own time.
#include "bench_figures.h"
#include "tool_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zarvo::bench::Clock;
using zarvo::bench::CpuMs;
using zarvo::bench::MsBetween;
using zarvo::bench::PrintFigures;

void Die(const char* what) {
    std::perror(what);
    std::exit(1);
}

// A pseudo-terminal in raw mode: its master and the open slave.
struct RawPty {
    RawPty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            Die("pseudo-terminal");
        }
        path = ::ptsname(master);
        slave = Open(path);
    }
    ~RawPty() {
        ::close(slave);
        ::close(master);
    }
    static int Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            Die(path.c_str());
        }
        termios line{};
        ::tcgetattr(fd, &line);
        ::cfmakeraw(&line);
        ::tcsetattr(fd, TCSANOW, &line);
        return fd;
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

// Reads exactly n bytes from fd, waiting in poll().
void ReadAll(int fd, std::size_t n) {
    std::vector<char> block(64 * 1024);
    while (n > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) {
            Die("nothing came within 10 s");
        }
        const ssize_t got = ::read(fd, block.data(), std::min(n, block.size()));
        if (got <= 0) {
            Die("read");
        }
        n -= static_cast<std::size_t>(got);
    }
}

// The ms each of `runs` single bytes takes from a write on `from` to its read on `to`.
std::vector<double> ByteWays(int from, int to, int runs) {
    std::vector<double> ways;
    for (int run = 0; run < runs; ++run) {
        const char byte = static_cast<char>('a' + run % 26);
        const auto sent = Clock::now();
        if (::write(from, &byte, 1) != 1) {
            Die("write");
        }
        ReadAll(to, 1);
        ways.push_back(MsBetween(sent, Clock::now()));
    }
    return ways;
}

// The ms from the start of a write of `size` bytes on `from`, by a thread of its own, until
// read() has taken them on the other side.
template <class Reader> double WrittenWhileRead(int from, std::size_t size, Reader read) {
    const std::vector<char> file(size, 'Z');
    const auto start = Clock::now();
    std::thread writer([&] {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t put = ::write(from, file.data() + sent, size - sent);
            if (put <= 0) {
                Die("write");
            }
            sent += static_cast<std::size_t>(put);
        }
    });
    read();
    writer.join();
    return MsBetween(start, Clock::now());
}

// The ms `size` bytes take from `from` to `to`, written and read at once by two threads.
double Through(int from, int to, std::size_t size) {
    return WrittenWhileRead(from, size, [&] { ReadAll(to, size); });
}

// Reads n bytes from fd no faster than a line of `baud` carries them (10 bits a byte: start,
// 8 data bits, stop), as the far end of a UART takes them; sleeps between reads.
void ReadPaced(int fd, std::size_t n, int baud) {
    constexpr std::size_t kChunk = 256;
    const auto start = Clock::now();
    const auto timeOf = [&](std::size_t bytes) {
        return start +
               std::chrono::microseconds(static_cast<long long>(bytes) * 10'000'000LL / baud);
    };
    std::vector<char> block(kChunk);
    std::size_t got = 0;
    while (got < n) {
        const std::size_t want = std::min(kChunk, n - got);
        std::this_thread::sleep_until(timeOf(got + want));
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) {
            Die("nothing came within 10 s");
        }
        const ssize_t read = ::read(fd, block.data(), want);
        if (read <= 0) {
            Die("read");
        }
        got += static_cast<std::size_t>(read);
    }
}

// The ms `size` bytes take from a write on `from` to the paced reads on `to`.
double ThroughPaced(int from, int to, std::size_t size, int baud) {
    return WrittenWhileRead(from, size, [&] { ReadPaced(to, size, baud); });
}

} // namespace

int main() {
    char pattern[] = "/tmp/zarvo-tap-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        Die("mkdtemp");
    }
    const std::string folder = pattern;
    const std::string link = folder + "/tapped";
    const std::size_t mib = 1024 * 1024;
    constexpr int kRuns = 200;

    std::vector<double> plain;
    {
        RawPty direct;
        plain = ByteWays(direct.slave, direct.master, kRuns);
        PrintFigures("a byte's way on a pseudo-terminal, no tap", plain);
        std::printf("%-52s %7.1f ms\n", "1 MiB on a pseudo-terminal, no tap",
                    Through(direct.slave, direct.master, mib));
    }

    RawPty device;
    zarvo::testing::ToolProcess tap({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                     ZARVO_VIRTUAL_PRINTER, "tap", "--device", device.path,
                                     "--link", link, "--transcript", folder + "/transcript"},
                                    {});
    if (!tap.WaitForOutput("(Ctrl-C ends it)\n", std::chrono::seconds(10))) {
        std::fprintf(stderr, "the tap did not start: %s\n", tap.Output().c_str());
        return 1;
    }
    const int program = RawPty::Open(link);
    const auto toPrinter = ByteWays(program, device.master, kRuns);
    const auto fromPrinter = ByteWays(device.master, program, kRuns);
    PrintFigures("a byte's way program -> tap -> device", toPrinter);
    PrintFigures("a byte's way device -> tap -> program", fromPrinter);
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%-52s %7.3f ms to the printer, %7.3f ms from it\n",
                "added by the tap to a byte's way (medians)", median(toPrinter) - median(plain),
                median(fromPrinter) - median(plain));

    // Quiet: no byte, no change; once the last burst is written down, the tap waits in
    // poll() with no time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double before = CpuMs(tap.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("%-52s %7.2f ms in 2 s\n", "CPU of the tap while the line is quiet",
                CpuMs(tap.Pid()) - before);

    const double cpuBefore = CpuMs(tap.Pid());
    const double sending = Through(program, device.master, mib);
    std::printf("%-52s %7.1f ms (%.1f MiB/s), tap CPU %.1f ms\n", "1 MiB program -> tap -> device",
                sending, 1000.0 / sending, CpuMs(tap.Pid()) - cpuBefore);

    constexpr int kLineBaud = 921600;
    const double lineMs = mib * 10'000.0 / kLineBaud;
    const double pacedCpuBefore = CpuMs(tap.Pid());
    const double paced = ThroughPaced(program, device.master, mib, kLineBaud);
    std::printf("%-52s %7.1f ms (the line's own %.1f ms: %.3f), tap CPU %.1f ms\n",
                "1 MiB program -> tap -> device at 921600 baud", paced, lineMs, paced / lineMs,
                CpuMs(tap.Pid()) - pacedCpuBefore);
    ::close(program);
    ::kill(tap.Pid(), SIGTERM);
    tap.Finish();
    std::filesystem::remove_all(folder);
    return 0;
}
