#include "tap_face.h"

#include "serial_tap.h"
#include "tap_options.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/transcript_writer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

constexpr const char* kPrefix = "zarvo-virtual-printer tap: ";

extern "C" char** environ;

// This process's environment with `setting` ("NAME=VALUE") in place of NAME's value.
std::vector<std::string> EnvironmentWith(const std::string& setting) {
    const std::string prefix = setting.substr(0, setting.find('=') + 1);
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back(setting);
    return entries;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "%s%s\n", kPrefix, why.c_str());
    return 1;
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
    int transcriptFd = STDOUT_FILENO;
    if (!options.transcriptPath.empty()) {
        transcriptFd =
            ::open(options.transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (transcriptFd < 0) {
            return Fail("cannot write " + options.transcriptPath + ": " + std::strerror(errno));
        }
    }
    TranscriptWriter transcript(transcriptFd, options.json);

    sigset_t handled, oldMask;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &handled, &oldMask);
    const int signalFd = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);

    SerialTap tap(options, transcript);
    if (std::string why = tap.Open(); !why.empty()) {
        return Fail(why);
    }
    pid_t child = -1;
    int exitStatus = 0;
    const std::string setting = options.Setting(tap.DeviceName());
    if (options.program.empty()) {
        std::fprintf(stderr,
                     "%stapping %s; in another shell: %s build/bin/sercon\n(Ctrl-C ends it)\n",
                     kPrefix, options.device.c_str(), setting.c_str());
    } else {
        std::vector<std::string> entries = EnvironmentWith(setting);
        std::vector<char*> environment;
        for (std::string& entry : entries) {
            environment.push_back(entry.data());
        }
        environment.push_back(nullptr);
        std::string error;
        child = StartProgram(options.program, environment.data(), oldMask, error);
        if (child < 0) {
            std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
            exitStatus = 127;
        }
    }

    bool running = options.program.empty() || child >= 0;
    std::vector<pollfd> fds;
    while (running) {
        fds.assign(1, {signalFd, POLLIN, 0});
        tap.AddPollFds(fds);
        int timeout = tap.PollTimeoutMs();
        const int burst = transcript.PollTimeoutMs();
        if (burst >= 0 && (timeout < 0 || burst < timeout)) {
            timeout = burst;
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            break;
        }
        tap.OnPolled(&fds[1]);
        transcript.OnTimeout();
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(signalFd, &info, sizeof info) == sizeof info) {
                if (child < 0) {
                    running = info.ssi_signo == SIGCHLD;
                } else if (info.ssi_signo == SIGTERM) {
                    ::kill(child, SIGTERM);
                } else if (info.ssi_signo == SIGCHLD) {
                    int status = 0;
                    if (::waitpid(child, &status, WNOHANG) == child) {
                        exitStatus = ShellExitStatus(status);
                        running = false;
                    }
                }
            }
        }
    }
    transcript.Flush();
    ::close(signalFd);
    if (!transcript.Failure().empty()) {
        std::fprintf(stderr, "%sthe transcript: %s\n", kPrefix, transcript.Failure().c_str());
        return exitStatus == 0 ? 1 : exitStatus;
    }
    return exitStatus;
}

} // namespace zarvo::vp
