/*
 * Starts a program as a child with pipes on its standard input and output, feeds it text, gathers
 * what it prints and gives its exit status. The constructor does the spawning; Send writes to the
 * input pipe, and ReadSome, called from WaitForOutput and Finish, moves output from the other pipe
 * into output_. Output is therefore read just while one of those two runs. status_ stays at -2
 * until the run is settled, and both Finish and the destructor go by it, so a child is not reaped
 * twice.
 */
#include "tool_process.h"

#include "child_exit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo::testing {

using Clock = std::chrono::steady_clock;

namespace {

// The test's environment with the settings of env in place of its own: built before the
// child starts, since a child of a threaded program may not allocate before exec.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // An entry without '=' makes find give npos, and substr then takes the whole entry as the
        // name.
        const std::string_view name = text.substr(0, text.find('='));
        // The '=' right after the name keeps ZARVO_COM1 from being replaced by a setting such as
        // ZARVO_COM10=x; the size test comes first so that s[name.size()] exists.
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& s) {
            return s.size() > name.size() && s.compare(0, name.size(), name) == 0 &&
                   s[name.size()] == '=';
        });
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    entries.insert(entries.end(), env.begin(), env.end());
    return entries;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged while they are
// used. The closing nullptr ends the array for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd) {
    int in[2], out[2];
    // Close-on-exec keeps these four descriptors out of the child, which gets just the dup2
    // copies. If it inherited the write end of its own input, it would never see the end of that
    // input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        std::abort();
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = ChildEnvironment(env);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(environment);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!cwd.empty()) {
        ::posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    }
    // posix_spawn returns the error number itself, so strerror below takes failed and not errno.
    const int failed = ::posix_spawn(&pid_, argPointers[0], &actions, nullptr, argPointers.data(),
                                     envPointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    outputFd_ = out[0];
    if (failed != 0) {
        std::fprintf(stderr, "cannot run %s in %s: %s\n", argPointers[0], cwd.c_str(),
                     std::strerror(failed));
        // No child exists: the set status makes Finish return at once, and outputEnded_ keeps
        // WaitForOutput from waiting.
        pid_ = -1;
        status_ = 127; // as a shell reports a program it could not run
        outputEnded_ = true;
    }
}

ToolProcess::~ToolProcess() {
    if (status_ == -2) {
        Finish(std::chrono::seconds(5));
    }
    CloseInput();
    if (outputFd_ >= 0) {
        ::close(outputFd_);
    }
}

void ToolProcess::Send(std::string_view text) {
    while (!text.empty() && input_ >= 0) {
        const ssize_t put = ::write(input_, text.data(), text.size());
        if (put <= 0) {
            return; // the tool has gone: what it did not read is lost, as on a terminal
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void ToolProcess::CloseInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

// False means a time-out, a failed poll or the end of the output; outputEnded_ tells the last one
// apart.
bool ToolProcess::ReadSome(int timeoutMs) {
    pollfd ready{outputFd_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) {
        return false;
    }
    char block[4096];
    const ssize_t got = ::read(outputFd_, block, sizeof block);
    if (got <= 0) {
        outputEnded_ = true;
        return false;
    }
    output_.append(block, static_cast<std::size_t>(got));
    return true;
}

bool ToolProcess::WaitForOutput(std::string_view needle, std::chrono::milliseconds timeout,
                                std::size_t from) {
    const auto deadline = Clock::now() + timeout;
    while (output_.find(needle, from) == std::string::npos) {
        // Rounded up, so 0.4 ms left polls for 1 ms instead of counting as time over.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || outputEnded_) {
            return false;
        }
        ReadSome(static_cast<int>(left.count()));
    }
    return true;
}

int ToolProcess::Finish(std::chrono::milliseconds timeout) {
    if (status_ != -2) {
        return status_;
    }
    CloseInput();
    const auto deadline = Clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        ReadSome(static_cast<int>(left.count()));
        if (outputEnded_) {
            break;
        }
    }
    // The output has ended (or time is up): wait for the process itself to end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives a negative rest; with 0, a child that has ended can still
    // yield its status.
    const ChildEnd end = ReapChild(pid_, std::max(left, std::chrono::milliseconds(0)));
    status_ = end.inTime && WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
    return status_;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   std::string_view input, const std::string& cwd) {
    ToolProcess tool(argv, env, cwd);
    tool.Send(input);
    const int status = tool.Finish();
    return {status, tool.Output()};
}

} // namespace zarvo::testing
