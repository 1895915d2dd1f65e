// usbcon_runner.h - runs the real usbcon program against the scripted libzarvo.so.
//
// Each run gets a scratch folder of its own: the double's script and call log live there, and
// it is usbcon's working directory (so hp_id.prn can be placed in it). usbcon finds the double
// through LD_LIBRARY_PATH unless the run says otherwise.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace usbcon_test {

// Something to do while usbcon runs: once `text` has appeared on its standard output or
// standard error (after the text of the cue before), `action` runs.
struct Cue {
    std::string text;
    std::function<void()> action;
};

struct RunOptions {
    std::string script; // the double's answers
    std::string input;  // everything typed; standard input then ends
    // The program to run; the usbcon of the build by default.
    std::filesystem::path program;
    std::vector<std::string> arguments; // after the program's name
    // LD_LIBRARY_PATH for usbcon; the double's folder by default, "" for none.
    std::string libraryPath = "<double>";
    // "NAME=VALUE" settings for usbcon, in place of any the test itself runs with.
    std::vector<std::string> environment;
    // Files to create in the working directory before the run: name -> content.
    std::map<std::string, std::string> files;
    // In order; the input is typed meanwhile.
    std::vector<Cue> cues;
    // Keep standard input open once the exit prompt has been printed, note what the program
    // does then, and only afterwards type "\n" and end the input.
    bool holdInputAtExitPrompt = false;
};

// The usual run: the double's folder on LD_LIBRARY_PATH.
inline RunOptions Session(std::string script, std::string input) {
    RunOptions options;
    options.script = std::move(script);
    options.input = std::move(input);
    return options;
}

struct RunResult {
    std::string output;             // standard output, byte for byte
    std::string errors;             // standard error
    std::vector<std::string> calls; // the double's call log, one line per call
    int exitStatus = -1;            // -1 when the program did not exit normally
    bool timedOut = false;
    // With holdInputAtExitPrompt: whether the program was still waiting for input after the
    // exit prompt, and the calls logged by then.
    bool waitedAtExitPrompt = false;
    std::vector<std::string> callsAtExitPrompt;
};

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The usbcon program of the build and the folder holding the double's libzarvo.so.
std::filesystem::path UsbconProgram();
std::filesystem::path DoubleFolder();
// The same double without its enumeration entry ordinal_9.
std::filesystem::path IncompleteDoubleFolder();
// The kit's virtual printer.
std::filesystem::path VirtualPrinterProgram();

RunResult RunUsbcon(const RunOptions& options);
// The same in a folder of the caller's (for runs that place libraries beside a program).
RunResult RunUsbcon(const RunOptions& options, const std::filesystem::path& folder);

} // namespace usbcon_test
