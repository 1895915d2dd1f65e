#include "tap_face.h"

#include "serial_tap.h"
#include "tap_options.h"
#include "usb_tap.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/transcript_writer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

extern "C" char** environ;

constexpr const char* kPrefix = "zarvo-virtual-printer tap: ";

// This process's environment with `setting` ("NAME=VALUE") in place of NAME's value; as it
// is for an empty setting.
std::vector<std::string> EnvironmentWith(const std::string& setting) {
    const std::string prefix = setting.substr(0, setting.find('=') + 1);
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (prefix.empty() || std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) {
            entries.emplace_back(*entry);
        }
    }
    if (!setting.empty()) {
        entries.push_back(setting);
    }
    return entries;
}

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
    // false when the tap should end
    bool OnSignal();

    const TapOptions& options_;
    int transcriptFd_ = -1;
    std::string transcriptProblem_;
    TranscriptWriter transcript_;
    std::unique_ptr<SerialTap> serial_; // one of the two, as the options say
    std::unique_ptr<UsbTap> usb_;
    int signalFd_ = -1;
    sigset_t oldMask_{};
    pid_t child_ = -1;
    int exitStatus_ = 0;
};

int TapRun::TranscriptFd() {
    if (options_.transcriptPath.empty()) {
        return STDOUT_FILENO;
    }
    transcriptFd_ =
        ::open(options_.transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (transcriptFd_ < 0) {
        transcriptProblem_ =
            "cannot write " + options_.transcriptPath + ": " + std::strerror(errno);
    }
    return transcriptFd_;
}

TapRun::~TapRun() {
    transcript_.Flush();
    if (transcriptFd_ >= 0) {
        ::close(transcriptFd_);
    }
    if (signalFd_ >= 0) {
        ::close(signalFd_);
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }
}

std::string TapRun::SetUp() {
    if (!transcriptProblem_.empty()) {
        return transcriptProblem_;
    }
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &handled, &oldMask_);
    signalFd_ = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    if (options_.usbSerial.empty()) {
        serial_ = std::make_unique<SerialTap>(options_, transcript_);
        return serial_->Open();
    }
    usb_ = std::make_unique<UsbTap>(options_, transcript_);
    return usb_->Open();
}

// The program, with the port's variable naming the tap's pseudo-terminal (serial).
std::string TapRun::StartPortProgram() {
    std::vector<std::string> entries =
        EnvironmentWith(serial_ ? options_.Setting(serial_->DeviceName()) : "");
    std::vector<char*> environment;
    for (std::string& entry : entries) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    std::string error;
    child_ = StartProgram(options_.program, environment.data(), oldMask_, error);
    return error;
}

bool TapRun::OnSignal() {
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == sizeof info) {
        if (child_ < 0) {
            if (info.ssi_signo != SIGCHLD) {
                return false;
            }
        } else if (info.ssi_signo == SIGTERM) {
            ::kill(child_, SIGTERM);
        } else if (info.ssi_signo == SIGCHLD) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                exitStatus_ = ShellExitStatus(status);
                return false;
            }
        }
        // SIGINT with a program running: Ctrl-C reached the program too; its end ends us.
    }
    return true;
}

void TapRun::Serve() {
    std::vector<pollfd> fds;
    bool running = true;
    while (running) {
        fds.assign(1, {signalFd_, POLLIN, 0});
        int timeout = -1;
        if (serial_) {
            serial_->AddPollFds(fds);
            timeout = serial_->PollTimeoutMs();
        } else {
            fds.push_back({usb_->Fd(), POLLIN, 0});
        }
        const int burst = transcript_.PollTimeoutMs();
        if (burst >= 0 && (timeout < 0 || burst < timeout)) {
            timeout = burst;
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        if (serial_) {
            serial_->OnPolled(&fds[1]);
        } else if (fds[1].revents & POLLIN) {
            usb_->OnReadable();
            if (!usb_->Failure().empty()) {
                std::fprintf(stderr, "%sthe capture failed: %s\n", kPrefix,
                             usb_->Failure().c_str());
                exitStatus_ = 1;
                return;
            }
        }
        transcript_.OnTimeout();
        if (fds[0].revents & POLLIN) {
            running = OnSignal();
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
    transcript_.Flush();
    if (!transcript_.Failure().empty()) {
        std::fprintf(stderr, "%sthe transcript: %s\n", kPrefix, transcript_.Failure().c_str());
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
    TapRun run(options);
    return run.Run();
}

} // namespace zarvo::vp
