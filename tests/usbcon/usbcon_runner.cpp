/*
 * Runs a program as a child process with scripted files around it and collects what it prints, its
 * exit status and the call log left in its folder. RunUsbcon writes the files first, because the
 * child may read them as soon as it starts, then queues the input and lets Child::Pump move data
 * both ways through one poll loop. Cues, the hold at the exit prompt and the final drain are all
 * calls of Pump with different stop conditions, sharing one deadline. The exit status is collected
 * only after both outputs have ended, and the log is read last.
 */
#include "usbcon_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace usbcon_test {

namespace fs = std::filesystem;

namespace {

// Counts from the start of the child and covers the whole run, not each wait.
constexpr auto kRunLimit = std::chrono::seconds(30);
// How long a program that waits for input must stay silent for the test to call it waiting.
constexpr int kWaitEvidenceMs = 300;
// Must match the end of the program's output byte for byte, or a run that holds its input never
// sees the prompt. usbcon_texts.h has a constant of the same name, so including it here would make
// the name ambiguous.
constexpr char kExitPrompt[] = "\nPress Enter Key to continue...\n";

// The temporary stream is closed at the end of the statement, so the content is on file before the
// child starts.
void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file that does not exist gives an empty list, as when the child logged no call.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ChildEnvironment(const RunOptions& options, const fs::path& folder) {
    std::vector<std::string> env;
    // The name is compared with its "=", so "ZARVO_DEBUG=1" replaces ZARVO_DEBUG but leaves a
    // longer name alone. Each setting must contain "=": without it the name is empty and matches
    // every inherited entry.
    const auto setHere = [&options](const std::string& text) {
        for (const std::string& setting : options.environment) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            if (text.rfind(name, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Drops what the test program itself inherited for these names, so that a run depends on
        // its options alone.
        if (text.rfind("LD_LIBRARY_PATH=", 0) != 0 && text.rfind("ZARVO_DOUBLE_", 0) != 0 &&
            !setHere(text)) {
            env.push_back(text);
        }
    }
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    const std::string libraryPath =
        options.libraryPath == "<double>" ? DoubleFolder().string() : options.libraryPath;
    // An empty path leaves the variable unset, so the program finds its library by its own run
    // path.
    if (!libraryPath.empty()) {
        env.push_back("LD_LIBRARY_PATH=" + libraryPath);
    }
    env.push_back("ZARVO_DOUBLE_SCRIPT=" + (folder / "script").string());
    env.push_back("ZARVO_DOUBLE_LOG=" + (folder / "calls").string());
    return env;
}

class Child {
public:
    Child(const fs::path& program, std::vector<std::string> arguments, const fs::path& folder,
          std::vector<std::string> env) {
        int in[2], out[2], err[2];
        // Close-on-exec keeps the child from holding the write end of its own input, which would
        // hide the end of input from it. The copies made by dup2 do not carry the flag. On failure
        // pid_ stays -1 and Started() is false.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        // Goes in before the pointers are taken, as inserting moves the strings they would point
        // to.
        arguments.insert(arguments.begin(), program.string());
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            // The program's path is resolved after this change of folder, so it has to be
            // absolute.
            if (chdir(folder.c_str()) == 0) {
                execve(argv[0], argv.data(), envp.data());
            }
            // Leaves without running the test program's exit handlers or flushing its copied
            // buffers; the parent sees status 127.
            _exit(127);
        }
        // While the parent kept the write ends open, reading the outputs would never reach their
        // end.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        // A blocking write of long input could hang the parent while the child is itself stuck on
        // a full output pipe.
        fcntl(in_, F_SETFL, O_NONBLOCK);
        deadline_ = std::chrono::steady_clock::now() + kRunLimit;
    }

    ~Child() {
        CloseInput();
        if (out_ >= 0) {
            close(out_);
        }
        if (err_ >= 0) {
            close(err_);
        }
        // A child not yet waited for, as after a time-out, is killed and then reaped so that no
        // zombie stays behind.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }

    // Only queues the text; Pump writes it as the pipe takes it.
    void Type(const std::string& text) { pending_ += text; }
    void CloseInputWhenTyped() { closeWhenTyped_ = true; }

    // Moves data until stop() holds, both outputs end, or waitMs passes (-1: the run limit).
    // Returns false when the run limit was hit.
    template <typename Stop> bool Pump(Stop stop, int waitMs = -1) {
        const auto until = waitMs < 0 ? deadline_
                                      : std::min(deadline_, std::chrono::steady_clock::now() +
                                                                std::chrono::milliseconds(waitMs));
        while (!stop() && (out_ >= 0 || err_ >= 0)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // Running out of waitMs still counts as success: a 300 ms wait with 20 s of the
                // run left returns true.
                return std::chrono::steady_clock::now() < deadline_;
            }
            // poll skips negative descriptors, so ended outputs need no special case. Input is
            // added only when text is pending, since a writable pipe would otherwise wake the loop
            // constantly.
            pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {-1, POLLOUT, 0}};
            if (in_ >= 0 && !pending_.empty()) {
                fds[2].fd = in_;
            }
            if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
                return false;
            }
            Drain(fds[0], out_, output);
            Drain(fds[1], err_, errors);
            if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
                const ssize_t n = write(in_, pending_.data(), pending_.size());
                if (n > 0) {
                    pending_.erase(0, static_cast<size_t>(n));
                } else if (n < 0 && errno != EAGAIN) {
                    pending_.clear(); // the program stopped reading
                }
            }
            if (closeWhenTyped_ && pending_.empty()) {
                CloseInput();
            }
        }
        return true;
    }

    bool OutputsEnded() const { return out_ < 0 && err_ < 0; }

    int Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }

    std::string output;
    std::string errors;

private:
    // Reads at most one chunk per pass. A hang-up can still have data before it, so only a read of
    // 0 or a real error closes the descriptor and sets it to -1, which Pump takes as the end.
    static void Drain(const pollfd& fd, int& own, std::string& into) {
        if (own < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) {
            return;
        }
        char chunk[4096];
        const ssize_t n = read(own, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(own);
            own = -1;
        }
    }

    void CloseInput() {
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string pending_;
    bool closeWhenTyped_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "usbcon-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code keeps the destructor from throwing.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path UsbconProgram() {
    return USBCON_PROGRAM;
}
fs::path DoubleFolder() {
    return ZARVO_DOUBLE_DIR;
}
fs::path VirtualPrinterProgram() {
    return ZARVO_VIRTUAL_PRINTER;
}
fs::path IncompleteDoubleFolder() {
    return ZARVO_INCOMPLETE_DOUBLE_DIR;
}

RunResult RunUsbcon(const RunOptions& options) {
    ScratchFolder folder;
    return RunUsbcon(options, folder.path());
}

RunResult RunUsbcon(const RunOptions& options, const fs::path& folder) {
    // A program that ends early must fail its test, not kill the test program.
    std::signal(SIGPIPE, SIG_IGN);
    RunResult result;
    WriteFile(folder / "script", options.script);
    for (const auto& [name, content] : options.files) {
        WriteFile(folder / name, content);
    }
    Child child(options.program.empty() ? UsbconProgram() : options.program, options.arguments,
                folder, ChildEnvironment(options, folder));
    if (!child.Started()) {
        return result;
    }
    child.Type(options.input);
    bool inTime = true;
    // Each stream has its own search position, moved past the text found, so two cues with the
    // same text need two occurrences.
    std::size_t outputSeen = 0, errorsSeen = 0;
    for (const Cue& cue : options.cues) {
        std::size_t atOutput = std::string::npos, atErrors = std::string::npos;
        inTime = inTime && child.Pump([&] {
            atOutput = child.output.find(cue.text, outputSeen);
            atErrors = child.errors.find(cue.text, errorsSeen);
            return atOutput != std::string::npos || atErrors != std::string::npos;
        });
        if (atOutput == std::string::npos && atErrors == std::string::npos) {
            break; // the program ended or hung before the cue
        }
        (atOutput != std::string::npos ? outputSeen : errorsSeen) =
            (atOutput != std::string::npos ? atOutput : atErrors) + cue.text.size();
        cue.action();
    }
    if (options.holdInputAtExitPrompt) {
        inTime = child.Pump([&] { return EndsWith(child.output, kExitPrompt); });
        if (inTime && !child.OutputsEnded()) {
            // Still running: it must not end before it has been given a line.
            child.Pump([] { return false; }, kWaitEvidenceMs);
            result.waitedAtExitPrompt = !child.OutputsEnded();
            result.callsAtExitPrompt = ReadLines(folder / "calls");
        }
        child.Type("\n");
    }
    child.CloseInputWhenTyped();
    inTime = inTime && child.Pump([] { return false; });
    result.timedOut = !inTime;
    result.output = child.output;
    result.errors = child.errors;
    // After a time-out the child may still be running and waiting would block; the status stays -1
    // and Child's destructor kills it.
    if (!result.timedOut) {
        result.exitStatus = child.Wait();
    }
    result.calls = ReadLines(folder / "calls");
    return result;
}

} // namespace usbcon_test
