#include "serial_command.h"

#include "serial_face.h"
#include "zarvo/vp/byte_text.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

constexpr char kUsage[] =
    "usage: zarvo-virtual-printer serial [--as PORT] [--reply TAG=HEX]... [--delay MS]\n"
    "                                    [--greeting HEX] [--record FILE] [--line B,P,BITS]\n"
    "                                    [-- PROGRAM ARGS...]\n";

struct Options {
    std::string port = "COM1";
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> replies;
    int delayMs = 0;
    std::vector<std::uint8_t> greeting;
    std::string recordPath;
    LineSettings line;
    std::vector<char*> program; // null-terminated when not empty
};

// "COM1", "COM1:", "lpt2" -> "ZARVO_COM1", "ZARVO_LPT2"; empty for anything but the ports
// the tools read (COM1..COM3, LPT1..LPT4).
std::string PortVariableName(std::string name) {
    if (!name.empty() && name.back() == ':') {
        name.pop_back();
    }
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const bool known = name.size() == 4 && name[3] >= '1' &&
                       ((name.starts_with("COM") && name[3] <= '3') ||
                        (name.starts_with("LPT") && name[3] <= '4'));
    return known ? "ZARVO_" + name : std::string();
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--") {
            if (i + 1 >= argc) {
                std::fputs("zarvo-virtual-printer: no program after --\n", stderr);
                return false;
            }
            options.program.assign(argv + i + 1, argv + argc);
            options.program.push_back(nullptr);
            return true;
        } else if (arg == "--as" && hasValue) {
            options.port = argv[++i];
        } else if (arg == "--reply" && hasValue) {
            const std::string_view rule = argv[++i];
            const auto equals = rule.rfind('=');
            const auto bytes = equals == std::string_view::npos
                                   ? std::nullopt
                                   : ParseHexBytes(rule.substr(equals + 1));
            if (!bytes || equals == 0) {
                std::fprintf(stderr, "zarvo-virtual-printer: bad --reply %s (TAG=HEX)\n", argv[i]);
                return false;
            }
            options.replies.emplace_back(std::string(rule.substr(0, equals)), *bytes);
        } else if (arg == "--delay" && hasValue) {
            char* end = nullptr;
            const long ms = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || ms < 0 || ms > 600000) {
                std::fprintf(stderr, "zarvo-virtual-printer: bad --delay %s\n", argv[i]);
                return false;
            }
            options.delayMs = static_cast<int>(ms);
        } else if (arg == "--greeting" && hasValue) {
            const auto bytes = ParseHexBytes(argv[++i]);
            if (!bytes) {
                std::fprintf(stderr, "zarvo-virtual-printer: bad --greeting %s\n", argv[i]);
                return false;
            }
            options.greeting = *bytes;
        } else if (arg == "--line" && hasValue) {
            const auto line = LineSettings::Parse(argv[++i]);
            if (!line) {
                std::fprintf(stderr, "zarvo-virtual-printer: bad --line %s (e.g. 9600,N,8)\n",
                             argv[i]);
                return false;
            }
            options.line = *line;
        } else if (arg == "--record" && hasValue) {
            options.recordPath = argv[++i];
        } else {
            std::fprintf(stderr, "zarvo-virtual-printer: unknown or incomplete option %s\n",
                         argv[i]);
            return false;
        }
    }
    return true;
}

extern "C" char** environ;

// Runs the program with the port's variable naming the device and the signal mask of before.
// The environment is built here, in the parent: posix_spawnp does nothing between its fork
// and the exec that could wait on a lock held by another thread. Returns the process, or -1
// with a message on standard error.
pid_t StartProgram(const Options& options, const std::string& variable,
                   const std::string& devicePath, const sigset_t& oldMask) {
    const std::string prefix = variable + "=";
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

    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setsigmask(&attributes, &oldMask);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, options.program[0], nullptr, &attributes,
                                      options.program.data(), environment.data());
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        std::fprintf(stderr, "zarvo-virtual-printer: cannot run %s: %s\n", options.program[0],
                     std::strerror(failed));
        return -1;
    }
    return child;
}

} // namespace

int RunSerialCommand(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string variable = PortVariableName(options.port);
    if (variable.empty()) {
        std::fprintf(stderr,
                     "zarvo-virtual-printer: --as %s is no port the tools read "
                     "(COM1..COM3, LPT1..LPT4)\n",
                     options.port.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    int recordFd = -1;
    if (!options.recordPath.empty()) {
        recordFd =
            ::open(options.recordPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (recordFd < 0) {
            std::fprintf(stderr, "zarvo-virtual-printer: cannot write %s: %s\n",
                         options.recordPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    PrinterModel model;
    model.lineSettings = options.line;
    for (auto& [tag, bytes] : options.replies) {
        model.SetReply(tag, bytes);
    }
    SerialFace face(model);
    std::string error;
    if (!face.Open(error)) {
        std::fprintf(stderr, "zarvo-virtual-printer: %s\n", error.c_str());
        return 1;
    }
    face.Send(options.greeting); // at once, before any reply delay applies
    face.SetReplyDelay(std::chrono::milliseconds(options.delayMs));
    face.onReceive = [recordFd](std::span<const std::uint8_t> bytes) {
        if (recordFd >= 0 && ::write(recordFd, bytes.data(), bytes.size()) < 0) {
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
        std::printf("%s=%s\n", variable.c_str(), face.DevicePath().c_str());
        std::fflush(stdout);
        std::fprintf(stderr,
                     "virtual printer on %s; in another shell: %s=%s build/bin/sercon\n"
                     "(Ctrl-C ends it)\n",
                     face.DevicePath().c_str(), variable.c_str(), face.DevicePath().c_str());
    } else {
        child = StartProgram(options, variable, face.DevicePath(), oldMask);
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
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                running = false;
            }
        }
        // SIGINT with a program running: Ctrl-C reached the program too; its end ends us.
    }
    face.Drain();
    std::fprintf(stderr, "%s\n", ReceivedSummary(model.Received()).c_str());
    if (recordFd >= 0) {
        ::close(recordFd);
    }
    ::close(signalFd);
    return exitStatus;
}

} // namespace zarvo::vp
