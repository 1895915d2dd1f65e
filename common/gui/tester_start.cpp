#include "zarvo/gui/tester_start.h"

#include "zarvo/common/log_file.h"
#include "zarvo/common/port_options.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace zarvo::gui {
namespace {

// The testers' --log is read by the kit's one log start, under the console tools' name.
static_assert(std::string_view(kLogOption.name) == kConsoleLogOption.name);

// The arguments without the toolkit's own options: Qt writes them with one dash ("-platform
// offscreen", "-reverse"), and a word after one is taken for its value.
std::vector<char*> WithoutToolkitOptions(int argc, char** argv) {
    std::vector<char*> kept{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            // "--" and everything after it are kept unexamined, so single-dash words there
            // survive.
            kept.insert(kept.end(), argv + i, argv + argc);
            break;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
            // "-platform offscreen --log a.txt" leaves "--log a.txt", while in "-reverse --log
            // a.txt" the word after "-reverse" starts with a dash and is not swallowed.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                ++i;
            }
            continue;
        }
        kept.push_back(argv[i]);
    }
    // Ends the list with a null pointer as argv does; the count passed to the parser therefore
    // leaves out one element.
    kept.push_back(nullptr);
    return kept;
}

} // namespace

std::optional<int> AnswerBeforeWindow(int argc, char** argv, const ProgramDescription& program,
                                      std::span<const std::string_view> ports) {
    std::vector<char*> ours = WithoutToolkitOptions(argc, argv);
    const CommandLine commandLine =
        ParseCommandLine(static_cast<int>(ours.size()) - 1, ours.data(), program);
    if (commandLine.exitStatus) {
        return commandLine.exitStatus;
    }
    if (ports.empty()) {
        return std::nullopt;
    }
    if (const std::optional<int> refused = RefuseWrongPorts(commandLine, program)) {
        return refused;
    }
    if (!commandLine.Has(kListPortsOption.name)) {
        return std::nullopt;
    }
    if (const std::optional<int> refused = SetUpPorts(commandLine, program)) {
        return refused;
    }
    return ListPorts(ports);
}

std::optional<int> StartFromCommandLine(int argc, char** argv, const ProgramDescription& program,
                                        std::span<const std::string_view> ports) {
    const CommandLine commandLine = ParseCommandLine(argc, argv, program);
    if (commandLine.exitStatus) {
        return commandLine.exitStatus;
    }
    if (!ports.empty()) {
        if (const std::optional<int> refused = SetUpPorts(commandLine, program)) {
            return refused;
        }
    }
    StartLogFromCommandLine(commandLine, program.program,
                            ports.empty() ? UsbVendorSummary() : "ports " + PortMapSummary(ports));
    return std::nullopt;
}

} // namespace zarvo::gui
