// line_search_bench - the CPU the serial testers' start-up search takes per second of search,
// with the device missing and with a device that never answers (all 28 trials), beside its
// anchor in the same run: the same search putting each trial's four settings on the line one
// at a time, as the serial library's setters do. And zarvo find-line on the same silent
// device, through the port layer. Two anchors show what the machine itself takes: the floor,
// 28 waits of 100 ms on the window timer alone, and the bare trials, each trial's own work on
// the same silent device with no Qt at all (one tcsetattr of its settings, FIONREAD, the
// write of "<S1>", a poll of 100 ms, FIONREAD). The goal: at most 1 ms of CPU per second of
// search.
// Run: QT_QPA_PLATFORM=offscreen build/bin/line_search_bench [runs [FIGURE]]
// FIGURE (floor, bare, missing, silent, setters or find-line) measures that one alone, for a
// profiler run (perf record -- build/bin/line_search_bench 5 silent).
#include "commands.h"
#include "frm_zarvo.h"
#include "zarvo/common/line_search.h"
#include "zarvo/gui/waits.h"
#include "zarvo/ports/termios_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The process's CPU so far, and how often it has gone to sleep (each sleep is a wake-up).
struct Usage {
    double cpuMs = 0;
    long sleeps = 0;
};

Usage UsageNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3,
            usage.ru_nvcsw};
}

// The system's line, but with the interface's own SetLine: four settings, one at a time.
class OneAtATime final : public zarvo::qt::SerialLine {
public:
    OneAtATime() : line_(zarvo::qt::CreateSystemSerialLine()) {}
    bool Open(const QString& path) override { return line_->Open(path); }
    void Close() override { line_->Close(); }
    bool IsOpen() const override { return line_->IsOpen(); }
    bool SetBaudRate(int baud) override { return line_->SetBaudRate(baud); }
    bool SetParity(zarvo::Parity parity) override { return line_->SetParity(parity); }
    bool SetDataBits(int bits) override { return line_->SetDataBits(bits); }
    bool SetStopBits(int bits) override { return line_->SetStopBits(bits); }
    bool Write(const QByteArray& bytes) override { return line_->Write(bytes); }
    QByteArray ReadAll() override { return line_->ReadAll(); }
    bool ClearInput() override { return line_->ClearInput(); }
    zarvo::qt::LineFailure LastFailure() const override { return line_->LastFailure(); }
    void SetLossHandler(std::function<void(const zarvo::qt::LineFailure&)> handler) override {
        line_->SetLossHandler(std::move(handler));
    }
    qint64 BytesToWrite() const override { return line_->BytesToWrite(); }
    bool WaitForRoom(qint64 fewerThan, int boundMs) override {
        return line_->WaitForRoom(fewerThan, boundMs);
    }
    void DropOutput() override { line_->DropOutput(); }

private:
    std::unique_ptr<zarvo::qt::SerialLine> line_;
};

struct Figure {
    double cpuMsPerSecond = 0;
    double seconds = 0;
    double sleeps = 0; // a search
};

template <typename Search> Figure Measure(int runs, Search search) {
    double cpu = 0, wall = 0;
    long sleeps = 0;
    for (int run = 0; run < runs; ++run) {
        search(false); // what comes before the search: a window, a command line
        const Usage before = UsageNow();
        QElapsedTimer clock;
        clock.start();
        search(true);
        wall += static_cast<double>(clock.elapsed()) / 1000.0;
        const Usage after = UsageNow();
        cpu += after.cpuMs - before.cpuMs;
        sleeps += after.sleeps - before.sleeps;
    }
    return {cpu / wall, wall / runs, static_cast<double>(sleeps) / runs};
}

Figure TesterSearch(int runs, bool oneAtATime) {
    std::unique_ptr<zarvo::sertester::FrmZarvo> window;
    return Measure(runs, [&](bool searching) {
        if (!searching) {
            window = std::make_unique<zarvo::sertester::FrmZarvo>(
                zarvo::sertester::TesterBuild::Current,
                oneAtATime ? std::make_unique<OneAtATime>() : nullptr);
            for (int i = 0; i < 20; ++i) // what a new window posts itself is no search's
                QCoreApplication::processEvents();
            return;
        }
        window->Form_Load();
    });
}

// The search's 28 trials as bare system calls on the device: what a trial cannot do without.
Figure BareTrials(int runs, const char* device) {
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios line{};
    if (fd < 0 || ::tcgetattr(fd, &line) != 0)
        return {};
    zarvo::ports::MakeRaw(line);
    const Figure figure = Measure(runs, [&](bool searching) {
        const auto& table = zarvo::LineSearchTable();
        for (std::size_t i = 0; searching && i <= table.size(); ++i) {
            zarvo::ports::ApplyLine(line, i < table.size() ? table[i] : zarvo::kLineSearchFallback);
            ::tcsetattr(fd, TCSANOW, &line);
            int waiting = 0;
            ::ioctl(fd, FIONREAD, &waiting);
            if (::write(fd, zarvo::kStatusRequest.data(), zarvo::kStatusRequest.size()) < 0)
                break;
            pollfd reply{fd, POLLIN, 0};
            ::poll(&reply, 1, 100);
            ::ioctl(fd, FIONREAD, &waiting);
        }
    });
    ::close(fd);
    return figure;
}

void Print(const char* what, const Figure& figure) {
    std::printf("  %-44s %6.3f ms CPU per s  (%.2f s a search, %.0f sleeps)\n", what,
                figure.cpuMsPerSecond, figure.seconds, figure.sleeps);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const char* figure) { return only.empty() || only == figure; };
    std::fclose(stderr); // the search's one line about the missing device, runs times

    std::printf("start-up search, %d runs each (goal: at most 1 ms CPU per s of search)\n", runs);
    zarvo::gui::Waits waits(nullptr);
    if (wanted("floor"))
        Print("floor: 28 waits of 100 ms on the window timer", Measure(runs, [&](bool searching) {
                  for (int trial = 0; searching && trial < 28; ++trial)
                      waits.WaitMilliseconds(100);
              }));
    qputenv("ZARVO_COM1", "/nonexistent/zarvo-line-search-bench");
    if (wanted("missing"))
        Print("device missing: the testers", TesterSearch(runs, false));

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        return 1;
    }
    const char* device = ::ptsname(master);
    qputenv("ZARVO_COM1", device);
    if (wanted("bare"))
        Print("silent device: bare trials, no Qt (anchor)", BareTrials(runs, device));
    if (wanted("silent"))
        Print("silent device: the testers (one tcsetattr)", TesterSearch(runs, false));
    if (wanted("setters"))
        Print("silent device: anchor, four setters a trial", TesterSearch(runs, true));

    zarvo::cli::SystemDevices devices;
    if (wanted("find-line"))
        Print("silent device: zarvo find-line", Measure(runs, [&](bool searching) {
                  if (!searching) {
                      return;
                  }
                  std::string args[] = {"zarvo", "find-line", device};
                  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
                  zarvo::cli::Streams quiet{std::tmpfile(), std::tmpfile()};
                  zarvo::cli::RunZarvo(3, argv, devices, quiet);
                  std::fclose(quiet.out);
                  std::fclose(quiet.err);
              }));
    ::close(master);
    return 0;
}
