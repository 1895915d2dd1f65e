// device_events_bench - the CPU the event layer takes between events, per second of waiting,
// beside its anchor in the same run: a plain poll() on a pipe nobody writes. Two waits of the
// kit: the console form (usbcon's menu: poll() on standard input and the events' descriptor)
// and the window form (a serial tester whose port was lost, waiting in Qt's event loop for
// the device to come back). Then how soon a link of one's own that appears is told, as the
// serial face's --link appears at a plug. The goal: at most 1 ms of CPU per second between
// events, a plug told within 1 s.
// Run: QT_QPA_PLATFORM=offscreen build/bin/device_events_bench [seconds]
#include "zarvo/devices/device_events.h"
#include "zarvo/qt/serial_control.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// CPU ms per second of `wait` running for `seconds`.
template <typename Wait> double CpuPerSecond(int seconds, Wait wait) {
    const double before = CpuMs();
    wait(seconds * 1000);
    return (CpuMs() - before) / seconds;
}

void Report(const char* what, double cpuMsPerSecond, double anchor) {
    std::printf("%-52s %7.3f ms CPU/s  (anchor %.3f; goal <= 1)\n", what, cpuMsPerSecond, anchor);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    QCoreApplication app(argc, argv);
    std::error_code reason;
    auto events = zarvo::devices::OpenDeviceEvents(reason);
    if (events == nullptr) {
        std::fprintf(stderr, "no device events: %s\n", reason.message().c_str());
        return 1;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return 1;
    }

    const double anchor = CpuPerSecond(seconds, [&](int ms) {
        pollfd idle{pipeFds[0], POLLIN, 0};
        ::poll(&idle, 1, ms);
    });
    const double console = CpuPerSecond(seconds, [&](int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pollfd wait[2] = {{pipeFds[0], POLLIN, 0}, {events->Fd(), POLLIN, 0}};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (::poll(wait, 2, static_cast<int>(std::max<long>(0, left.count()))) > 0) {
                events->Take(); // an event of this machine: taken as usbcon takes it
            }
        }
    });

    // A serial tester's control whose device went: open on a pseudo-terminal under a link,
    // then the other end and the link go, and it waits for the name to come back.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zarvo-events-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string link = (folder / "printer").string();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        return 1;
    }
    std::filesystem::create_symlink(::ptsname(master), link);
    qputenv("ZARVO_COM1", QByteArray::fromStdString(link));
    zarvo::qt::SerialControl control;
    bool lost = false;
    control.SetLossHandler([&](const zarvo::qt::LineFailure&) { lost = true; });
    control.SetPortOpen(true);
    ::close(master);
    std::filesystem::remove(link);
    for (int turn = 0; turn < 100 && !lost; ++turn) {
        QTimer::singleShot(20, &app, &QCoreApplication::quit);
        app.exec();
    }
    if (!lost || !control.WaitsForDevice()) {
        std::fprintf(stderr, "the serial control did not lose its port\n");
        return 1;
    }
    const double window = CpuPerSecond(seconds, [&](int ms) {
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
        app.exec();
    });

    Report("poll() on an idle pipe (the anchor)", anchor, anchor);
    Report("console: poll() on input and the device events", console, anchor);
    Report("window: a serial control waiting in the event loop", window, anchor);

    // How soon a link that appears is told.
    std::error_code watchReason;
    if (!events->WatchPath(link, watchReason)) {
        std::fprintf(stderr, "cannot watch %s: %s\n", link.c_str(), watchReason.message().c_str());
        return 1;
    }
    double worstMs = 0;
    for (int round = 0; round < 20; ++round) {
        const auto start = Clock::now();
        std::filesystem::create_symlink("/dev/null", link);
        for (bool told = false; !told;) {
            pollfd wait{events->Fd(), POLLIN, 0};
            ::poll(&wait, 1, 1000);
            for (const auto& event : events->Take()) {
                told = told || event.change == zarvo::devices::DeviceChange::Added;
            }
        }
        worstMs = std::max(worstMs,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::filesystem::remove(link);
        events->Take();
    }
    std::printf("%-52s %7.3f ms worst of 20  (goal <= 1000)\n", "a link that appears, told after",
                worstMs);
    std::filesystem::remove_all(folder);
    return 0;
}
