#include "zarvo/vp/gadget_face.h"

#include "acm_function.h"
#include "gadget_claims.h"
#include "gadget_options.h"
#include "printer_function.h"
#include "usb_gadget.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/control_command.h"
#include "zarvo/vp/control_fifo.h"
#include "zarvo/vp/face_signals.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/record_file.h"
#include "zarvo/vp/replay_script.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zarvo::vp {
namespace {

using Clock = std::chrono::steady_clock;
// The error text in WaitForPrinterNode names these 5 seconds, so the two change together.
constexpr auto kNodeWait = std::chrono::seconds(5);
constexpr int kOpenRetries = 50;
constexpr long kOpenRetryNs = 100'000'000; // 50 x 100 ms

int Fail(const std::string& message) {
    std::fprintf(stderr, "zarvo-virtual-printer gadget: %s\n", message.c_str());
    return 1;
}

// Answers wait here until their delay has passed; then they go to their function.
struct DelayedAnswer {
    Clock::time_point due;
    bool toSerial;
    std::vector<std::uint8_t> bytes;
    std::optional<int> status{}; // a replayed port status, from then on
};

// One printer played by one gadget: its functions, its model, its control FIFO and record.
class Face {
public:
    // The descriptors a face polls, in AddPollFds' order.
    enum { kState, kRetry, kControl, kPrinter, kEp0, kTransfers, kPollFds };

    explicit Face(GadgetOptions options) : options_(std::move(options)) {}
    ~Face();

    [[nodiscard]] std::string SetUp(GadgetConfigfs& configfs);
    // "gadget NAME on UDC: printer /dev/g_printerN, serial ffs NAME at B,P,BITS"
    std::string ReadyLine() const;
    const std::string& UdcName() const { return gadget_.UdcName(); }
    // The host may have been quicker than the face.
    void Start() { OnStateChange(); }
    void AddPollFds(std::vector<pollfd>& fds) const;
    void OnPolled(const pollfd* fds);
    // -1: nothing is due
    int PollTimeoutMs() const;
    std::string Summary() const { return ReceivedSummary(model_.Received()); }
    std::string ReplayUnfinished() const { return replay_.Unfinished(); }

private:
    [[nodiscard]] std::string PlugIn();
    void Unplug();
    void OnStateChange();
    void LosePrinterNode();
    void ArmRetry();
    [[nodiscard]] std::string WaitForPrinterNode(const std::vector<std::string>& before,
                                                 std::string& node);
    void OnPrinterInput();
    void OnSerialInput();
    void Answer(bool toSerial, std::vector<std::uint8_t> answer);
    // The bytes received, answered by the model or, replaying, by the record.
    void Respond(bool toSerial, std::span<const std::uint8_t> received,
                 const std::optional<LineSettings>& host);
    void TakeSteps(bool toSerial, const std::vector<ReplayStep>& steps);
    void SendDue();
    void OnControlInput();
    std::string Carry(const ControlCommand& command);
    void Record(std::span<const std::uint8_t> bytes);

    const GadgetOptions options_;
    PrinterModel model_;
    GadgetClaim claim_; // before the gadget, so that it goes after it
    UsbGadget gadget_;
    PrinterFunction printer_;
    AcmFunction serial_;
    std::string printerNode_;
    std::deque<DelayedAnswer> delayed_;
    int retryTimerFd_ = -1;
    int openRetries_ = 0;
    ControlFifo control_;
    RecordFile record_;
    ReplayScript replay_;
    bool replaying_ = false;
    std::optional<std::uint8_t> replayedStatus_; // the record's, once one was due
    // Kept here for the printer function, whose input AddPollFds leaves out of the poll; the
    // serial function is told separately.
    bool holding_ = false;
};

// The process: its printers, the signals that end it, and the program it runs.
class Faces {
public:
    explicit Faces(const GadgetOptions& options) : options_(options) {}
    ~Faces();

    int Run();

private:
    [[nodiscard]] std::string SetUp();
    void Serve();
    [[nodiscard]] std::string StartProgram();

    const GadgetOptions& options_;
    FaceSignals signals_;     // first: before any thread, and the last to go
    GadgetConfigfs configfs_; // read once, before any printer function exists; outlives faces_
    std::vector<std::unique_ptr<Face>> faces_;
};

Face::~Face() {
    // The host sees the device go first; then the functions close and the gadget goes.
    gadget_.Unplug();
    printer_.Close();
    serial_.Stop();
    if (retryTimerFd_ >= 0) {
        ::close(retryTimerFd_);
    }
}

Faces::~Faces() {
    faces_.clear(); // each gadget goes before libusbgx's view of configfs
}

std::string Face::SetUp(GadgetConfigfs& configfs) {
    options_.ApplyTo(model_);
    if (std::string why = record_.Open(options_.recordPath); !why.empty()) {
        return why;
    }
    if (!options_.replayPath.empty()) {
        if (std::string why = replay_.Load(options_.replayPath); !why.empty()) {
            return why;
        }
        replaying_ = true;
        TakeSteps(!options_.printer, replay_.Start());
    }
    if (std::string why = control_.Open(options_.controlPath); !why.empty()) {
        return why;
    }
    retryTimerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);

    GadgetSpec spec;
    spec.name = options_.name;
    spec.udc = options_.udc;
    spec.identity = options_.identity;
    spec.printer = options_.printer;
    spec.serial = options_.serial;
    if (std::string why = claim_.Take(spec.name); !why.empty()) {
        return why;
    }
    if (std::string why = gadget_.Create(configfs, spec); !why.empty()) {
        return why;
    }
    if (options_.serial) {
        if (std::string why = serial_.Start(gadget_.FfsInstance()); !why.empty()) {
            return why;
        }
    }
    return PlugIn();
}

std::string Face::WaitForPrinterNode(const std::vector<std::string>& before, std::string& node) {
    const auto deadline = Clock::now() + kNodeWait;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(watch, "/dev", IN_CREATE);
    while (true) {
        for (const std::string& candidate : PrinterNodes()) {
            if (std::find(before.begin(), before.end(), candidate) == before.end()) {
                node = candidate;
                ::close(watch);
                return {};
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd = {watch, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
    ::close(watch);
    return "the printer function gave no /dev/g_printer<N> within 5 s";
}

std::string Face::PlugIn() {
    const std::vector<std::string> before = PrinterNodes();
    if (std::string why = gadget_.Plug(); !why.empty()) {
        return why;
    }
    if (options_.printer && printerNode_.empty()) {
        return WaitForPrinterNode(before, printerNode_);
    }
    return {};
}

// The printer node opens only once the host has configured the device, and the function
// has taken its configuration: the controller says "configured" a moment before that, so a
// refused open is tried again on a timer, for a while.
void Face::OnStateChange() {
    if (!options_.printer || printer_.IsOpen() || !gadget_.Configured()) {
        return;
    }
    if (const std::string error = printer_.Open(printerNode_); !error.empty()) {
        if (openRetries_ < kOpenRetries) {
            ++openRetries_;
            ArmRetry();
        } else {
            std::fprintf(stderr, "zarvo-virtual-printer gadget: %s\n", error.c_str());
        }
        return;
    }
    openRetries_ = 0;
    printer_.SetStatus(replayedStatus_.value_or(model_.StatusByte()));
    std::printf("host configured the printer\n");
    std::fflush(stdout);
}

// The node fails while the host resets or leaves the device; it is opened again once the
// host has configured the device anew.
void Face::LosePrinterNode() {
    printer_.Close();
    openRetries_ = 0;
    // The timer leads back to OnStateChange even if no further state event comes, and the count
    // set to 0 allows the full number of tries again.
    ArmRetry();
}

void Face::ArmRetry() {
    // The first pair is the repeat interval. At zero the timer fires once, and setting it while it
    // runs starts the 100 ms again.
    const itimerspec retry = {{0, 0}, {0, kOpenRetryNs}};
    ::timerfd_settime(retryTimerFd_, 0, &retry, nullptr);
}

// Queued printer bytes are dropped so that they do not reach the host after the next plug. The
// serial function stays mounted, so the gadget can be bound again.
void Face::Unplug() {
    printer_.Close();
    printer_.DropQueued();
    gadget_.Unplug();
}

void Face::Record(std::span<const std::uint8_t> bytes) {
    // A failed write is reported and the printer goes on serving.
    if (!record_.Write(bytes)) {
        std::perror("zarvo-virtual-printer gadget: record");
    }
}

void Face::Answer(bool toSerial, std::vector<std::uint8_t> answer) {
    if (answer.empty()) {
        return;
    }
    delayed_.push_back(
        {Clock::now() + std::chrono::milliseconds(options_.delayMs), toSerial, std::move(answer)});
    // With a delay of 0 the answer is already due and leaves here, without another round of the
    // loop.
    SendDue();
}

void Face::TakeSteps(bool toSerial, const std::vector<ReplayStep>& steps) {
    const Clock::time_point now = Clock::now();
    for (const ReplayStep& step : steps) {
        delayed_.push_back({now + step.delay, toSerial, step.bytes, step.status});
    }
    SendDue();
}

void Face::Respond(bool toSerial, std::span<const std::uint8_t> received,
                   const std::optional<LineSettings>& host) {
    if (!replaying_) {
        Answer(toSerial, toSerial ? model_.ReceiveAt(received, host) : model_.Receive(received));
        return;
    }
    model_.Receive(received); // what it received, for the summary
    TakeSteps(toSerial, replay_.Receive(received));
    if (const std::string parting = replay_.TakeParting(); !parting.empty()) {
        std::fprintf(stderr, "zarvo-virtual-printer gadget: %s\n", parting.c_str());
    }
}

void Face::SendDue() {
    while (!delayed_.empty() && delayed_.front().due <= Clock::now()) {
        DelayedAnswer& answer = delayed_.front();
        if (answer.status) {
            replayedStatus_ = static_cast<std::uint8_t>(*answer.status);
            printer_.SetStatus(*replayedStatus_);
        }
        if (answer.bytes.empty()) {
            // a status alone
        } else if (answer.toSerial) {
            serial_.Queue(answer.bytes);
        } else if (printer_.IsOpen()) {
            printer_.Queue(answer.bytes);
            printer_.WriteQueued();
        }
        delayed_.pop_front();
    }
}

int Face::PollTimeoutMs() const {
    if (delayed_.empty()) {
        return -1;
    }
    // Rounded up, so an answer due in 2.3 ms gives 3 and the loop does not wake early and spin.
    // One that is overdue gives 0, since poll takes a negative timeout as no limit.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(delayed_.front().due - Clock::now());
    return std::max<int>(0, static_cast<int>(wait.count()));
}

void Face::OnPrinterInput() {
    std::vector<std::uint8_t> received;
    const bool alive = printer_.Read(received);
    Record(received);
    Respond(false, received, std::nullopt);
    if (!alive) {
        LosePrinterNode();
    }
}

void Face::OnSerialInput() {
    std::vector<std::uint8_t> received;
    serial_.HandleTransfers(received);
    if (received.empty()) {
        return;
    }
    Record(received);
    const auto host = serial_.HostLineSettings();
    if (std::getenv("ZARVO_DEBUG") != nullptr) {
        std::fprintf(stderr, "zarvo-virtual-printer gadget: %zu byte(s) from a host at %s\n",
                     received.size(), host ? host->Text().c_str() : "unknown settings");
    }
    Respond(true, received, host);
}

std::string Face::Carry(const ControlCommand& command) {
    using Kind = ControlCommand::Kind;
    switch (command.kind) {
    case Kind::Paper:
        model_.paper = command.paper;
        replayedStatus_.reset(); // the command's paper over the record's
        printer_.SetStatus(model_.StatusByte());
        break;
    case Kind::Hold:
        holding_ = command.holding;
        serial_.SetHolding(holding_);
        break;
    case Kind::Line:
        model_.lineSettings = command.line;
        break;
    case Kind::Send:
        // Unasked, on every function the printer has.
        if (options_.printer) {
            Answer(false, command.bytes);
        }
        if (options_.serial) {
            Answer(true, command.bytes);
        }
        break;
    case Kind::Unplug:
        Unplug();
        openRetries_ = 0;
        break;
    case Kind::Plug:
        if (std::string why = PlugIn(); !why.empty()) {
            return why;
        }
        OnStateChange();
        break;
    }
    return {};
}

void Face::OnControlInput() {
    for (const std::string& line : control_.TakeLines()) {
        ControlCommand command;
        std::string problem = ParseControlCommand(line, command);
        if (problem.empty()) {
            problem = Carry(command);
        }
        std::fprintf(stderr, "zarvo-virtual-printer gadget: %s: %s\n", line.c_str(),
                     problem.empty() ? "done" : problem.c_str());
    }
}

std::string Faces::StartProgram() {
    pid_t child = -1;
    std::string why = zarvo::vp::StartProgram({options_.program, {}, options_.programUser},
                                              signals_.OldMask(), child);
    signals_.Watch(child);
    return why;
}

void Face::AddPollFds(std::vector<pollfd>& fds) const {
    short printerEvents = holding_ ? 0 : POLLIN;
    if (printer_.HasQueued()) {
        printerEvents |= POLLOUT;
    }
    fds.insert(fds.end(), {
                              {gadget_.StateFd(), POLLPRI, 0},
                              {retryTimerFd_, POLLIN, 0},
                              {control_.Fd(), POLLIN, 0},
                              {printer_.Fd(), printerEvents, 0},
                              {serial_.Ep0Fd(), POLLIN, 0},
                              {serial_.EventFd(), POLLIN, 0},
                          });
}

void Face::OnPolled(const pollfd* fds) {
    if (fds[kState].revents & (POLLPRI | POLLERR)) {
        OnStateChange();
        // The function takes a new configuration just after the controller reports it,
        // and queues its transfers for the host only when its node is polled: one more
        // round a little later makes sure it is polled after that.
        ArmRetry();
    }
    if (fds[kRetry].revents & POLLIN) {
        std::uint64_t expirations = 0;
        // Only that it expired counts, not how often.
        [[maybe_unused]] const ssize_t got =
            ::read(retryTimerFd_, &expirations, sizeof expirations);
        OnStateChange();
    }
    if (fds[kControl].revents & POLLIN) {
        OnControlInput();
    }
    if (fds[kPrinter].revents & (POLLIN | POLLERR | POLLHUP)) {
        OnPrinterInput();
    }
    // OnPrinterInput may just have closed the node, so the poll result alone is not enough.
    if (fds[kPrinter].revents & POLLOUT && printer_.IsOpen() && !printer_.WriteQueued()) {
        LosePrinterNode();
    }
    // Bytes first: what the host sent before it changed the line settings is heard at
    // the settings it was sent at.
    if (fds[kTransfers].revents & POLLIN) {
        OnSerialInput();
    }
    if (fds[kEp0].revents & POLLIN) {
        serial_.HandleEp0();
    }
    // Runs in every round, also when poll merely timed out; that is how delayed answers get sent.
    SendDue();
}

std::string Face::ReadyLine() const {
    std::string ready = "gadget " + options_.name + " on " + gadget_.UdcName() + ":";
    if (options_.printer) {
        ready += " printer " + printerNode_ + (options_.serial ? "," : "");
    }
    if (options_.serial) {
        ready += " serial ffs " + gadget_.FfsInstance() + " at " + model_.lineSettings.Text();
    }
    return ready;
}

// The controller `steps` after `first` in libusbgx's order, or nullopt when there are too few.
std::optional<std::string> UdcAfter(const std::vector<std::string>& names, const std::string& first,
                                    int steps) {
    const auto at = std::find(names.begin(), names.end(), first);
    // If first is not in the list, at is the end, the distance is 0 and the result is nullopt.
    // With three names and first at index 1, one step gives the name at index 2 and two steps give
    // none.
    if (names.end() - at <= steps) {
        return std::nullopt;
    }
    return *(at + steps);
}

std::string Faces::SetUp() {
    RemoveLeftoverGadgets();
    if (std::string why = configfs_.Open(); !why.empty()) {
        return why;
    }
    for (int index = 0; index < options_.gadgets; ++index) {
        GadgetOptions one = OptionsOfGadget(options_, index);
        if (index > 0) {
            const std::string& first = faces_.front()->UdcName();
            const auto udc = UdcAfter(configfs_.UdcNames(), first, index);
            if (!udc) {
                return "--gadgets " + std::to_string(options_.gadgets) + " needs " +
                       std::to_string(options_.gadgets) + " device controllers from " + first +
                       " on in /sys/class/udc (on a PC: \"modprobe dummy_hcd num=" +
                       std::to_string(options_.gadgets) + "\")";
            }
            one.udc = *udc;
        }
        faces_.push_back(std::make_unique<Face>(std::move(one)));
        if (std::string why = faces_.back()->SetUp(configfs_); !why.empty()) {
            return why;
        }
    }
    return {};
}

void Faces::Serve() {
    std::vector<pollfd> fds;
    while (true) {
        fds.assign(1, {signals_.Fd(), POLLIN, 0});
        int timeoutMs = -1;
        for (const auto& face : faces_) {
            face->AddPollFds(fds);
            const int due = face->PollTimeoutMs();
            if (due >= 0 && (timeoutMs < 0 || due < timeoutMs)) {
                timeoutMs = due;
            }
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents & POLLIN && !signals_.Take()) {
            return;
        }
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            faces_[i]->OnPolled(&fds[1 + i * Face::kPollFds]);
        }
    }
}

int Faces::Run() {
    if (const std::string why = SetUp(); !why.empty()) {
        return Fail(why);
    }
    for (const auto& face : faces_) {
        std::printf("%s\n", face->ReadyLine().c_str());
    }
    std::fflush(stdout);
    for (const auto& face : faces_) {
        face->Start();
    }
    if (!options_.program.empty()) {
        if (const std::string why = StartProgram(); !why.empty()) {
            return Fail(why);
        }
    }
    Serve();
    for (const auto& face : faces_) {
        if (const std::string unfinished = face->ReplayUnfinished(); !unfinished.empty()) {
            std::fprintf(stderr, "zarvo-virtual-printer gadget: %s\n", unfinished.c_str());
        }
        std::fprintf(stderr, "%s\n", face->Summary().c_str());
    }
    return signals_.ExitStatus();
}

} // namespace

int RunGadgetFace(int argc, char** argv) {
    const CommandLine given = ParseCommandLine(argc, argv, kGadgetFace);
    if (given.exitStatus) {
        return *given.exitStatus;
    }
    GadgetOptions options;
    if (const std::string why = ReadGadgetOptions(given, options); !why.empty()) {
        return RefuseCommandLine(kGadgetFace, why);
    }
    // Faces keeps a reference to options, which is declared before it and so is destroyed after
    // it.
    Faces faces(options);
    return faces.Run();
}

} // namespace zarvo::vp
