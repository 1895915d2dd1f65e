#include "tool_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::testing {

using Clock = std::chrono::steady_clock;

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        std::abort();
    }
    ::signal(SIGPIPE, SIG_IGN);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        for (const std::string& setting : env) {
            const auto equals = setting.find('=');
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    outputFd_ = out[0];
}

ToolProcess::~ToolProcess() {
    if (status_ == -2) {
        Finish(std::chrono::seconds(5));
    }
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
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pollfd ready{exited, POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    ::poll(&ready, 1, std::max<int>(0, static_cast<int>(left.count())));
    ::close(exited);
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        status_ = -1;
    } else {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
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
