/*
 * Carries one tap session from the command line to the exit status. RunTapFace reads the options
 * and hands them to a TapRun, which opens the transcript, sets up the serial or the USB tap,
 * starts the program if one is given and then serves everything from a single poll loop. Both taps
 * write into the one TranscriptWriter. The order matters: signals are blocked first, and the tap
 * is open before the program starts, since the program is told the tap's device name.
 */
#include "zarvo/vp/tap_face.h"

#include "serial_tap.h"
#include "tap_options.h"
#include "usb_tap.h"
#include "zarvo/files/output_file.h"
#include "zarvo/vp/face_signals.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/transcript_writer.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

constexpr const char* kPrefix = "zarvo-virtual-printer tap: ";

// One run of the tap: the serial or the USB side, the transcript, the signals that end it and
// the program it runs.
class TapRun {
public:
    explicit TapRun(const TapOptions& options)
        : options_(options), transcript_(TranscriptFd(), options.json) {}
    ~TapRun();

    int Run();

private:
    int TranscriptFd();
    [[nodiscard]] std::string SetUp();
    [[nodiscard]] std::string StartPortProgram();
    void Serve();

    const TapOptions& options_;
    FaceSignals signals_; // first: the signals are blocked while anything else is set up
    int transcriptFd_ = -1;
    std::string transcriptProblem_;
    // Built from TranscriptFd(), which reads options_ and sets transcriptFd_ and
    // transcriptProblem_. Those must stay declared above it, or their own initializers would run
    // later and wipe what was stored. The taps come below, so they are destroyed before the writer
    // they refer to.
    TranscriptWriter transcript_;
    std::unique_ptr<SerialTap> serial_; // one of the two, as the options say
    std::unique_ptr<UsbTap> usb_;
    pid_t child_ = -1;
    int exitStatus_ = 0;
};

int TapRun::TranscriptFd() {
    if (options_.transcriptPath.empty()) {
        // transcriptFd_ stays -1 here, so the destructor leaves standard output open.
        return STDOUT_FILENO;
    }
    const files::OutputFile file =
        files::OpenOutputFile(options_.transcriptPath, files::WriteMode::kTruncate);
    transcriptFd_ = file.fd;
    if (file.fd < 0) {
        // A constructor has no text to return, so the reason is kept for SetUp to report.
        transcriptProblem_ = "cannot write " + options_.transcriptPath + ": " + file.reason;
    }
    return transcriptFd_;
}

TapRun::~TapRun() {
    // Must come before the close. It also serves the early returns of Run, which skip the flush
    // there.
    transcript_.Flush();
    if (transcriptFd_ >= 0) {
        ::close(transcriptFd_);
    }
}

std::string TapRun::SetUp() {
    if (!transcriptProblem_.empty()) {
        return transcriptProblem_;
    }
    if (options_.usbSerial.empty()) {
        serial_ = std::make_unique<SerialTap>(options_, transcript_);
        return serial_->Open();
    }
    usb_ = std::make_unique<UsbTap>(options_, transcript_);
    return usb_->Open();
}

// The program, with the port's variable naming the tap's pseudo-terminal (serial).
std::string TapRun::StartPortProgram() {
    ProgramStart start{options_.program, {}, {}};
    if (serial_) {
        start.settings.push_back(options_.Setting(serial_->DeviceName()));
    }
    // A child inherits the signal mask, so it gets the one from before the signals were blocked
    // here.
    std::string why = StartProgram(start, signals_.OldMask(), child_);
    signals_.Watch(child_);
    return why;
}

void TapRun::Serve() {
    std::vector<pollfd> fds;
    bool running = true;
    while (running) {
        // Built anew each turn because the events a tap wants change with its queues. The signals
        // are entry 0, so the tap's own entries begin at 1.
        fds.assign(1, {signals_.Fd(), POLLIN, 0});
        int timeout = -1;
        if (serial_) {
            serial_->AddPollFds(fds);
            timeout = serial_->PollTimeoutMs();
        } else {
            usb_->AddPollFds(fds);
        }
        const int burst = transcript_.PollTimeoutMs();
        // The sooner of two limits, where -1 means none: -1 and 50 give 50, 12 and 50 give 12, 12
        // and -1 stay 12.
        if (burst >= 0 && (timeout < 0 || burst < timeout)) {
            timeout = burst;
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        if (serial_) {
            serial_->OnPolled(&fds[1]);
        } else {
            usb_->OnPolled(&fds[1]);
            if (!usb_->Failure().empty()) {
                std::fprintf(stderr, "%sthe capture failed: %s\n", kPrefix,
                             usb_->Failure().c_str());
                // Set here, the 1 also keeps Run from putting the program's status in its place.
                exitStatus_ = 1;
                return;
            }
        }
        transcript_.OnTimeout();
        if (fds[0].revents & POLLIN) {
            // Looked at after the tap, so bytes reported by the same poll as the ending signal are
            // still handled.
            running = signals_.Take();
        }
    }
}

int TapRun::Run() {
    if (std::string why = SetUp(); !why.empty()) {
        std::fprintf(stderr, "%s%s\n", kPrefix, why.c_str());
        return 1;
    }
    if (options_.program.empty()) {
        if (serial_) {
            std::fprintf(stderr, "%stapping %s; in another shell: %s build/bin/sercon\n", kPrefix,
                         options_.device.c_str(), options_.Setting(serial_->DeviceName()).c_str());
        }
        std::fprintf(stderr, "(Ctrl-C ends it)\n");
    } else if (std::string why = StartPortProgram(); !why.empty()) {
        std::fprintf(stderr, "%s%s\n", kPrefix, why.c_str());
        return 127; // as a shell ends when it cannot run a program
    }
    Serve();
    if (child_ >= 0 && exitStatus_ == 0) {
        exitStatus_ = signals_.ExitStatus();
    }
    transcript_.Flush();
    if (!transcript_.Failure().empty()) {
        std::fprintf(stderr, "%sthe transcript: %s\n", kPrefix, transcript_.Failure().c_str());
        // A failed transcript turns success into 1, but a program that ended with 3 still gives 3.
        return exitStatus_ == 0 ? 1 : exitStatus_;
    }
    return exitStatus_;
}

} // namespace

int RunTapFace(int argc, char** argv) {
    const CommandLine given = ParseCommandLine(argc, argv, kTapFace);
    if (given.exitStatus) {
        return *given.exitStatus;
    }
    TapOptions options;
    if (const std::string why = ReadTapOptions(given, options); !why.empty()) {
        return RefuseCommandLine(kTapFace, why);
    }
    // TapRun and the serial tap keep references to options, so it must outlive run.
    TapRun run(options);
    return run.Run();
}

} // namespace zarvo::vp
