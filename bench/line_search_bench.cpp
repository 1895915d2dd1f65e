// line_search_bench - the CPU the serial testers' start-up search takes per second of search,
// with the device missing and with a device that never answers (all 28 trials), beside its
// anchor in the same run: the same search putting each trial's four settings on the line one
// at a time, as the serial library's setters do. And zarvo find-line on the same silent
// device, through the port layer. The goal: at most 1 ms of CPU per second of search.
// Run: QT_QPA_PLATFORM=offscreen build/bin/line_search_bench [runs [FIGURE]]
// FIGURE (floor, missing, silent, setters or find-line) measures that one alone, for a
// profiler run (perf record -- build/bin/line_search_bench 5 silent).
#include "commands.h"
#include "frm_zarvo.h"
#include "zarvo/gui/waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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
};

template <typename Search> Figure Measure(int runs, Search search) {
    double cpu = 0, wall = 0;
    for (int run = 0; run < runs; ++run) {
        search(false); // what comes before the search: a window, a command line
        const double before = CpuMs();
        QElapsedTimer clock;
        clock.start();
        search(true);
        wall += static_cast<double>(clock.elapsed()) / 1000.0;
        cpu += CpuMs() - before;
    }
    return {cpu / wall, wall / runs};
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

void Print(const char* what, const Figure& figure) {
    std::printf("  %-44s %6.3f ms CPU per s  (%.2f s a search)\n", what, figure.cpuMsPerSecond,
                figure.seconds);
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
