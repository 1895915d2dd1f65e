#include "serial_command.h"

#include "serial_face.h"
#include "serial_options.h"
#include "zarvo/common/command_line.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/record_file.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

extern "C" char** environ;

// Runs the program with the port's variable naming the device and the signal mask of before;
// the environment is built here, in the parent. Returns the process, or -1 with a message on
// standard error.
pid_t StartPortProgram(const SerialOptions& options, const std::string& devicePath,
                       const sigset_t& oldMask) {
    const std::string prefix = options.portVariable + "=";
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back(prefix + devicePath);
    std::vector<char*> environment;
    for (std::string& entry : entries) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    std::string error;
    const pid_t child = StartProgram(options.program, environment.data(), oldMask, error);
    if (child < 0) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", error.c_str());
    }
    return child;
}

} // namespace

int RunSerialCommand(int argc, char** argv) {
    const CommandLine given = ParseCommandLine(argc, argv, kSerialFace);
    if (given.exitStatus) {
        return *given.exitStatus;
    }
    SerialOptions options;
    if (const std::string why = ReadSerialOptions(given, options); !why.empty()) {
        return RefuseCommandLine(kSerialFace, why);
    }
    RecordFile record;
    if (std::string why; !record.Open(options.recordPath, why)) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", why.c_str());
        return 1;
    }

    PrinterModel model;
    options.ApplyTo(model);
    SerialFace face(model);
    std::string error;
    if (!face.Open(error)) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", error.c_str());
        return 1;
    }
    face.Send(options.greeting); // at once, before any reply delay applies
    face.SetReplyDelay(std::chrono::milliseconds(options.delayMs));
    face.onReceive = [&record](std::span<const std::uint8_t> bytes) {
        if (!record.Write(bytes)) {
            std::perror("zarvo-virtual-printer: record");
        }
    };

    // Signals arrive through a descriptor, so the one poll() of the face sees them too.
    sigset_t handled, oldMask;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &handled, &oldMask);
    const int signalFd = ::signalfd(-1, &handled, SFD_CLOEXEC);

    pid_t child = -1;
    int exitStatus = 0;
    if (options.program.empty()) {
        const char* variable = options.portVariable.c_str();
        std::printf("%s=%s\n", variable, face.DevicePath().c_str());
        std::fflush(stdout);
        std::fprintf(stderr,
                     "virtual printer on %s; in another shell: %s=%s build/bin/sercon\n"
                     "(Ctrl-C ends it)\n",
                     face.DevicePath().c_str(), variable, face.DevicePath().c_str());
    } else {
        child = StartPortProgram(options, face.DevicePath(), oldMask);
        if (child < 0) {
            exitStatus = 127; // as a shell ends when it cannot run a program
        }
    }

    bool running = options.program.empty() || child >= 0;
    while (running) {
        face.Serve(signalFd);
        signalfd_siginfo info{};
        if (::read(signalFd, &info, sizeof info) != sizeof info) {
            continue;
        }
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
        // SIGINT with a program running: Ctrl-C reached the program too; its end ends us.
    }
    face.Drain();
    std::fprintf(stderr, "%s\n", ReceivedSummary(model.Received()).c_str());
    ::close(signalFd);
    return exitStatus;
}

} // namespace zarvo::vp
