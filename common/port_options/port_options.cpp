#include "zarvo/common/port_options.h"

#include "zarvo/ports/device_map.h"
#include "zarvo/ports/port_listing.h"
#include "zarvo/ports/port_report.h"
#include "zarvo/text/shown_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zarvo {

const char kSerialPortEnvironment[] =
    "  ZARVO_COM1..ZARVO_COM3  the device of a serial port, e.g. /dev/ttyUSB0\n"
    "  ZARVO_DEBUG=1           trace every port call on standard error\n"
    "  XDG_CONFIG_HOME         the folder of the user's ports.conf (default ~/.config)\n"
    "  XDG_CONFIG_DIRS         more folders of ports.conf, ':' between (default /etc/xdg)\n";

const char kParallelPortEnvironment[] =
    "  ZARVO_LPT1..ZARVO_LPT4  the device of a parallel port, e.g. /dev/usb/lp0\n"
    "  ZARVO_DEBUG=1           trace every port call on standard error\n"
    "  XDG_CONFIG_HOME         the folder of the user's ports.conf (default ~/.config)\n"
    "  XDG_CONFIG_DIRS         more folders of ports.conf, ':' between (default /etc/xdg)\n";

const char kPortFiles[] =
    "  $XDG_CONFIG_HOME/zarvo-kit/ports.conf  the user's port map, one COM1=/dev/ttyUSB0 a line\n"
    "  $XDG_CONFIG_DIRS/zarvo-kit/ports.conf  shared port maps, read next, folder by folder\n"
    "  /etc/zarvo-kit/ports.conf              the system's port map, read last\n";

const char kPortPrecedence[] =
    "\nA port's device comes from --port, else ZARVO_<port>, else the user's file, else the\n"
    "files of XDG_CONFIG_DIRS, else the system's file, else /dev/ttyS0../dev/ttyS2\n"
    "(COM1..COM3) and /dev/lp0../dev/lp3 (LPT1..LPT4).\n";

namespace {

// The --port options, or the first problem among them.
std::vector<ports::PortAssignment> PortOptions(const CommandLine& commandLine,
                                               std::string& problem) {
    std::vector<ports::PortAssignment> options;
    for (const std::string& value : commandLine.Values(kPortOption.name)) {
        ports::PortAssignment assignment;
        if (!ports::ParsePortOption(value, assignment, problem)) {
            return {};
        }
        options.push_back(assignment);
    }
    return options;
}

} // namespace

std::optional<int> RefuseWrongPorts(const CommandLine& commandLine,
                                    const ProgramDescription& program) {
    std::string problem;
    PortOptions(commandLine, problem);
    // A mistyped port would leave the default device in use: bytes to the wrong one.
    return problem.empty() ? std::nullopt : std::optional(RefuseCommandLine(program, problem));
}

std::optional<int> SetUpPorts(const CommandLine& commandLine, const ProgramDescription& described) {
    if (const std::optional<int> refused = RefuseWrongPorts(commandLine, described)) {
        return refused;
    }
    const char* program = described.program;
    std::string problem;
    ports::SetPortOptions(PortOptions(commandLine, problem));
    for (const std::string& problem : ports::CheckDeviceMap(ports::SystemDeviceMapSources())) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    }
    const char* debug = std::getenv("ZARVO_DEBUG");
    const bool tracing = debug != nullptr && std::strcmp(debug, "1") == 0;
    ports::SetPortReporter(
        [program](std::string_view line) {
            std::fflush(stdout); // in order with what the program has printed so far
            // Device paths and lock files in it come from outside.
            std::fprintf(stderr, "%s: %s\n", program, text::ShownText(line).c_str());
        },
        tracing);
    return std::nullopt;
}

int ListPorts(std::span<const std::string_view> ports) {
    std::fputs(ports::ListPortLines(ports, ports::SystemDeviceMapSources()).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

std::string PortMapSummary(std::span<const std::string_view> ports) {
    std::string summary;
    for (std::string_view port : ports) {
        const ports::PortMapping mapping = ports::MapPort(port, ports::SystemDeviceMapSources());
        if (!summary.empty()) {
            summary += ", ";
        }
        summary += std::string(port) + "=" + mapping.device + " (" + mapping.origin + ")";
    }
    return summary;
}

} // namespace zarvo
