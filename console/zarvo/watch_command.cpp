// zarvo watch: a round of questions every interval, each printer's port opened only for its
// question, so another tool may take the port in between (then the printer is in-use, which
// is a state like any other). A line at the start and at every change of state; the textfile
// after every round. Between rounds the program sleeps in poll() on a signalfd: SIGINT and
// SIGTERM end it at once with status 0.
#include "command_setup.h"
#include "commands.h"
#include "textfile.h"
#include "zarvo/common/iso_time.h"

#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zarvo::cli {

namespace {

constexpr long kDefaultIntervalMs = 5000;
constexpr long kLongestIntervalMs = 86400000;

// SIGINT and SIGTERM as readable events of a file descriptor, for as long as it lives.
class EndSignals {
public:
    EndSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        sigprocmask(SIG_BLOCK, &set_, &before_);
        fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~EndSignals() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
    // Waits until the deadline; true when a signal to end came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) const {
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (polled > 0) {
                // Taken, so that the signal is no longer pending when the mask is restored.
                signalfd_siginfo taken{};
                [[maybe_unused]] const ssize_t got = ::read(fd_, &taken, sizeof taken);
                return true;
            }
            if (polled == 0) {
                return false;
            }
        }
    }

private:
    sigset_t set_{};
    sigset_t before_{};
    int fd_ = -1;
};

void Say(const StatusReport& report, const std::optional<PrinterState>& previous, bool json,
         std::FILE* out) {
    if (json) {
        nlohmann::ordered_json object = StatusJson(report);
        object["previous"] = previous ? nlohmann::ordered_json(StateName(*previous)) : nullptr;
        std::fprintf(out, "%s\n", JsonLine(object).c_str());
    } else {
        std::fprintf(out, "%s %s\n", IsoTime(report.time).c_str(), StatusLine(report).c_str());
    }
    std::fflush(out);
}

} // namespace

int RunWatch(const CommandLine& commandLine, Devices& devices, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("watch");
    CommandSetup setup;
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    std::chrono::milliseconds interval{kDefaultIntervalMs};
    for (const std::string& value : commandLine.Values("interval")) {
        std::string problem;
        const auto parsed = ParseMilliseconds("interval", value, 10, kLongestIntervalMs, problem);
        if (!parsed) {
            return RefuseCommandLine(description, problem);
        }
        interval = *parsed;
    }
    const std::vector<std::string> textfiles = commandLine.Values("textfile");
    const EndSignals signals;
    std::vector<WatchedPrinter> watched;
    std::vector<bool> said(setup.printers.size(), false);
    for (const PrinterName& printer : setup.printers) {
        watched.push_back({printer.text});
    }
    std::string lastProblem;
    auto round = std::chrono::steady_clock::now();
    while (true) {
        for (std::size_t i = 0; i < setup.printers.size(); ++i) {
            // The reasons of a printer that stays unreachable are said once, at the change.
            std::FILE* quiet = std::tmpfile();
            const StatusReport report =
                AskStatus(devices, setup.printers[i], setup.line, setup.timeout, quiet);
            const PrinterState now = report.reading.state;
            if (!said[i] || now != watched[i].state) {
                std::fflush(quiet);
                std::rewind(quiet);
                for (int c; (c = std::fgetc(quiet)) != EOF;) {
                    std::fputc(c, streams.err);
                }
                Say(report, said[i] ? std::optional(watched[i].state) : std::nullopt, setup.json,
                    streams.out);
                watched[i].changes += said[i] ? 1 : 0;
                watched[i].state = now;
                said[i] = true;
            }
            std::fclose(quiet);
        }
        for (const std::string& textfile : textfiles) {
            std::string problem;
            if (!WriteWhole(textfile, TextfileMetrics(watched), problem) &&
                problem != lastProblem) {
                std::fprintf(streams.err, "zarvo: %s\n", problem.c_str());
                lastProblem = problem;
            }
        }
        round += interval;
        const auto now = std::chrono::steady_clock::now();
        if (round < now) {
            round = now; // a round that took longer than the interval: the next starts now
        }
        if (signals.WaitUntil(round)) {
            return 0;
        }
    }
}

} // namespace zarvo::cli
