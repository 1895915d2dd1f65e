#include "port_tool.h"

#include "port_console.h"
#include "zarvo/common/command_line.h"
#include "zarvo/common/console_input.h"
#include "zarvo/common/port_options.h"

#include <cstdio>
#include <string>

namespace zarvo::console {
namespace {

constexpr OptionSpec kOptions[] = {kPortOption, kListPortsOption};

} // namespace

int RunPortTool(int argc, char** argv, const PortToolProfile& profile) {
    const ProgramDescription program{
        profile.program, profile.summary, kOptions, profile.environment,
        std::string(kPortFiles) +
            "  hp_id.prn                              the HP test file, from the current folder\n" +
            kPortPrecedence};
    const CommandLine commandLine = ParseCommandLine(argc, argv, program);
    if (commandLine.exitStatus) {
        return *commandLine.exitStatus;
    }
    if (const std::optional<int> refused = SetUpPorts(commandLine, program)) {
        return *refused;
    }
    if (commandLine.Has(kListPortsOption.name)) {
        return ListPorts(profile.portNames);
    }
    auto port = ports::CreateSystemPort();
    ConsoleInput input(stdin, stdout);
    return RunPortConsole(*port, input, profile);
}

} // namespace zarvo::console
