// A console tool run as a child process: its standard input is a pipe the test writes,
// its standard output a pipe the test reads; standard error stays the test's. It starts with
// posix_spawn, so the printer threads of a test may run meanwhile.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zarvo::testing {

class ToolProcess {
public:
    // env: "NAME=VALUE" settings added to the test's environment; cwd: where it runs.
    ToolProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& cwd = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void Send(std::string_view text);
    void CloseInput();

    // Reads output until it holds needle at or after from; false after timeout.
    bool WaitForOutput(std::string_view needle, std::chrono::milliseconds timeout,
                       std::size_t from = 0);

    // Closes the input and waits for the end: the exit status, or -1 when the tool had to
    // be killed after timeout (it hung) or died of a signal.
    int Finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    const std::string& Output() const { return output_; }
    pid_t Pid() const { return pid_; }

private:
    bool ReadSome(int timeoutMs);

    pid_t pid_ = -1;
    int input_ = -1;
    int outputFd_ = -1;
    std::string output_;
    bool outputEnded_ = false;
    int status_ = -2;
};

struct ToolResult {
    int status;
    std::string output;
};

// Runs the tool on the whole input at once, then the end of input.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   std::string_view input, const std::string& cwd = {});

} // namespace zarvo::testing
