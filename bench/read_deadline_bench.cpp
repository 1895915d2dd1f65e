// How late a wait with nothing to read ends after its 1330 ms, in the port layer (a read of
// 128 bytes on a silent pseudo-terminal) and in the serial testers' Qt line (a write bound on a
// pseudo-terminal nobody reads), beside timerfd_reader, the anchor: a plain read with a
// timerfd deadline, run as a program of its own in the same run. The target: within 0.5 ms of
// the anchor, with no more CPU. Prints figures only; nothing here passes or fails.
//
//   build/bin/read_deadline_bench
#include "zarvo/ports/port.h"
#include "zarvo/qt/serial_line.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
constexpr int kDeadlineMs = 1330;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ThreadCpuMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long ns = 0;
    stat >> ns;
    return ns / 1e6;
}

struct Figures {
    std::vector<double> late;
    double cpuMs = 0;
};

void Print(const char* what, Figures figures) {
    std::sort(figures.late.begin(), figures.late.end());
    std::printf("%-34s late min %6.3f  median %6.3f  max %6.3f ms   CPU %6.3f ms a wait\n", what,
                figures.late.front(), figures.late[figures.late.size() / 2], figures.late.back(),
                figures.cpuMs / figures.late.size());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A pseudo-terminal whose master side nobody reads or writes.
struct SilentPty {
    SilentPty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
    }
    ~SilentPty() { close(master); }
    int master = -1;
    std::string path;
};

Figures PortLayer() {
    SilentPty pty;
    auto port = zarvo::ports::CreateSystemPort();
    if (!port->OpenDevice(pty.path, zarvo::ports::PortAccess::ReadWrite) ||
        !port->Configure(zarvo::LineSettings{})) {
        std::fprintf(stderr, "read_deadline_bench: cannot open %s\n", pty.path.c_str());
        std::exit(1);
    }
    Figures figures;
    for (int run = 0; run < kRuns; ++run) {
        std::uint8_t reply[128];
        const double cpu = ThreadCpuMs();
        const auto start = Clock::now();
        port->Read(reply, sizeof reply);
        figures.late.push_back(MsBetween(start, Clock::now()) - kDeadlineMs);
        figures.cpuMs += ThreadCpuMs() - cpu;
    }
    return figures;
}

Figures QtLine() {
    SilentPty pty;
    auto line = zarvo::qt::CreateSystemSerialLine();
    if (!line->Open(QString::fromStdString(pty.path))) {
        std::fprintf(stderr, "read_deadline_bench: the Qt line cannot open %s\n", pty.path.c_str());
        std::exit(1);
    }
    // Fill the pseudo-terminal until it takes nothing more, so that each wait runs to its bound.
    line->Write(QByteArray(1 << 20, 'x'));
    while (line->WaitForRoom(1, 100)) {
    }
    Figures figures;
    for (int run = 0; run < kRuns; ++run) {
        const double cpu = ThreadCpuMs();
        const auto start = Clock::now();
        line->WaitForRoom(1, kDeadlineMs);
        figures.late.push_back(MsBetween(start, Clock::now()) - kDeadlineMs);
        figures.cpuMs += ThreadCpuMs() - cpu;
    }
    line->DropOutput();
    return figures;
}

Figures Anchor() {
    const std::string command = std::string(TIMERFD_READER) + " " + std::to_string(kRuns) + " " +
                                std::to_string(kDeadlineMs);
    FILE* reader = popen(command.c_str(), "r");
    Figures figures;
    char word[64];
    while (reader != nullptr && std::fscanf(reader, "%63s", word) == 1) {
        if (std::string(word) != "cpu") {
            figures.late.push_back(std::atof(word));
        } else if (std::fscanf(reader, "%lf", &figures.cpuMs) != 1) {
            break;
        }
    }
    if (reader == nullptr || pclose(reader) != 0 || figures.late.empty()) {
        std::fprintf(stderr, "read_deadline_bench: %s did not run\n", TIMERFD_READER);
        std::exit(1);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("a %d ms wait with nothing to read, %d runs each\n", kDeadlineMs, kRuns);
    const Figures anchor = Anchor();
    const Figures port = PortLayer();
    const Figures qt = QtLine();
    Print("timerfd_reader (anchor)", anchor);
    Print("port layer: Read of 128 bytes", port);
    Print("Qt line: write bound", qt);
    const double anchorMedian = Median(anchor.late);
    std::printf("median beyond the anchor: port layer %+.3f ms, Qt line %+.3f ms (target <= 0.5)\n",
                Median(port.late) - anchorMedian, Median(qt.late) - anchorMedian);
    return 0;
}
