// zarvo watch: a round of questions every interval, each printer's port opened only for its
// question, so another tool may take the port in between (then the printer is in-use, which
// is a state like any other). A line at the start and at every change of state; the textfile
// after every round. Between rounds the program sleeps in poll() on a signalfd: SIGINT and
// SIGTERM end it at once with status 0.
#include "command_setup.h"
#include "commands.h"
#include "textfile.h"
#include "zarvo/common/iso_time.h"
#include "zarvo/devices/device_events.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string_view>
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
    enum class Woken { Deadline, Ended, DeviceEvent };
    // Waits until the deadline, a signal to end, or an event on eventsFd (-1: none).
    Woken WaitUntil(std::chrono::steady_clock::time_point deadline, int eventsFd) const {
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready[2] = {{fd_, POLLIN, 0}, {eventsFd, POLLIN, 0}};
            const int polled = ::poll(ready, eventsFd >= 0 ? 2 : 1,
                                      left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (polled > 0 && (ready[0].revents & POLLIN) != 0) {
                // Taken, so that the signal is no longer pending when the mask is restored.
                signalfd_siginfo taken{};
                [[maybe_unused]] const ssize_t got = ::read(fd_, &taken, sizeof taken);
                return Woken::Ended;
            }
            if (polled > 0) {
                return Woken::DeviceEvent;
            }
            if (polled == 0) {
                return Woken::Deadline;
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

namespace {

// One printer of the watch: what it is, the state last said, and whether it is unplugged.
struct Watch {
    PrinterName printer;
    WatchedPrinter shown;
    bool said = false;
};

// Whether a device event concerns the printer: its device path (a udev link, a link of the
// user's own, the node itself), or a USB printer by its serial-number string.
bool Concerns(const devices::DeviceEvent& event, const PrinterName& printer) {
    if (printer.kind == PrinterKind::Usb) {
        return event.device.kind == devices::DeviceKind::UsbPrinter &&
               (printer.usbSerial.empty() ||
                (event.device.usb && event.device.usb->serial == printer.usbSerial));
    }
    return devices::Names(event.device, printer.devicePath);
}

class Watcher {
public:
    Watcher(Devices& devices, const CommandSetup& setup, const Streams& streams,
            std::vector<std::string> textfiles)
        : devices_(devices), setup_(setup), streams_(streams), textfiles_(std::move(textfiles)) {
        for (const PrinterName& printer : setup.printers) {
            watches_.push_back({printer, {printer.text}});
        }
    }

    void Ask(Watch& watch) {
        // The reasons of a printer that stays unreachable are said once, at the change.
        char* reasons = nullptr;
        std::size_t length = 0;
        std::FILE* quiet = ::open_memstream(&reasons, &length);
        const StatusReport report = AskStatus(devices_, watch.printer, setup_.line, setup_.timeout,
                                              quiet ? quiet : streams_.err);
        if (quiet != nullptr) {
            std::fclose(quiet);
        }
        Show(watch, report, std::string_view(reasons, length));
        std::free(reasons);
    }

    void Round() {
        for (Watch& watch : watches_) {
            if (watch.shown.state != PrinterState::Unplugged) {
                Ask(watch);
            }
        }
        WriteTextfiles();
    }

    // Unplugged is said at once from the event; a printer back is asked at once.
    void Take(const std::vector<devices::DeviceEvent>& events) {
        bool changed = false;
        for (const devices::DeviceEvent& event : events) {
            if (event.device.kind == devices::DeviceKind::UsbPrinter) {
                devices_.UsbBusChanged(); // its rows are asked again from a new enumeration
            }
            for (Watch& watch : watches_) {
                if (!Concerns(event, watch.printer)) {
                    continue;
                }
                const bool anyUsb =
                    watch.printer.kind == PrinterKind::Usb && watch.printer.usbSerial.empty();
                if (event.change == devices::DeviceChange::Removed && !anyUsb) {
                    StateReading gone;
                    gone.state = PrinterState::Unplugged;
                    gone.text = "the device went away";
                    const StatusReport report{watch.printer.text, watch.printer.devicePath,
                                              watch.printer.kind, std::move(gone), devices_.Now()};
                    Show(watch, report, {});
                } else {
                    Ask(watch);
                }
                changed = true;
            }
        }
        if (changed) {
            WriteTextfiles();
        }
    }

    // The paths to watch: a printer's own device path, so that a link of the user's own (a
    // virtual printer's --link) is seen to go and come as udev's links are.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const Watch& watch : watches_) {
            if (!watch.printer.devicePath.empty()) {
                paths.push_back(watch.printer.devicePath);
            }
        }
        return paths;
    }

private:
    void Show(Watch& watch, const StatusReport& report, std::string_view reasons) {
        const PrinterState now = report.reading.state;
        if (watch.said && now == watch.shown.state) {
            return;
        }
        if (!reasons.empty()) {
            std::fwrite(reasons.data(), 1, reasons.size(), streams_.err);
        }
        Say(report, watch.said ? std::optional(watch.shown.state) : std::nullopt, setup_.json,
            streams_.out);
        watch.shown.changes += watch.said ? 1 : 0;
        watch.shown.state = now;
        watch.said = true;
    }

    void WriteTextfiles() {
        std::vector<WatchedPrinter> shown;
        for (const Watch& watch : watches_) {
            shown.push_back(watch.shown);
        }
        for (const std::string& textfile : textfiles_) {
            std::string problem;
            if (!WriteWhole(textfile, TextfileMetrics(shown), problem) && problem != lastProblem_) {
                std::fprintf(streams_.err, "zarvo: %s\n", problem.c_str());
                lastProblem_ = problem;
            }
        }
    }

    Devices& devices_;
    const CommandSetup& setup_;
    const Streams& streams_;
    std::vector<std::string> textfiles_;
    std::vector<Watch> watches_;
    std::string lastProblem_;
};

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
    const EndSignals signals;
    Watcher watcher(devices, setup, streams, commandLine.Values("textfile"));
    std::error_code reason;
    // A watch of USB printers alone is not woken by usblp's nodes, which go and come with
    // every question that takes a printer from usblp and gives it back.
    const bool usbOnly =
        std::all_of(setup.printers.begin(), setup.printers.end(),
                    [](const PrinterName& printer) { return printer.kind == PrinterKind::Usb; });
    const std::unique_ptr<devices::DeviceEvents> events = devices.OpenEvents(
        reason, usbOnly ? devices::EventDevices::UsbPrintersOnly : devices::EventDevices::All);
    if (!events) {
        std::fprintf(streams.err,
                     "zarvo: no device events (%s): plugging is seen at the next "
                     "question only\n",
                     reason.message().c_str());
    } else {
        devices.KeepUsbScans(); // the bus changes only with an event
        for (const std::string& path : watcher.Paths()) {
            std::error_code notWatched;
            events->WatchPath(path, notWatched);
        }
    }
    watcher.Round();
    auto round = std::chrono::steady_clock::now() + interval;
    while (true) {
        switch (signals.WaitUntil(round, events ? events->Fd() : -1)) {
        case EndSignals::Woken::Ended:
            return 0;
        case EndSignals::Woken::DeviceEvent:
            watcher.Take(events->Take());
            break;
        case EndSignals::Woken::Deadline:
            watcher.Round();
            round += interval;
            // A round that took longer than the interval: the next starts now.
            round = std::max(round, std::chrono::steady_clock::now());
            break;
        }
    }
}

} // namespace zarvo::cli
