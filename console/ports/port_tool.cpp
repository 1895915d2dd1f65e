#include "port_tool.h"

#include "port_console.h"
#include "zarvo/common/command_line.h"
#include "zarvo/common/console_input.h"
#include "zarvo/common/log_file.h"
#include "zarvo/common/port_options.h"
#include "zarvo/line/line_settings.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::console {
namespace {

constexpr OptionSpec kLineOption{"line", "B,P,BITS[,STOP]",
                                 "the serial line settings (default 9600,N,8; sercon only)"};
constexpr OptionSpec kOptions[] = {kPortOption, kListPortsOption, kLineOption, kConsoleLogOption};

// --line: the serial ports' settings; a parallel port has none and refuses it.
std::optional<LineSettings> LineFromCommandLine(const CommandLine& commandLine,
                                                const PortToolProfile& profile,
                                                const ProgramDescription& program, int& status) {
    const std::vector<std::string> given = commandLine.Values(kLineOption.name);
    if (given.empty()) {
        return kDefaultSerialLine;
    }
    if (profile.kind != PortKind::Serial) {
        status = RefuseCommandLine(program, "option '--line' is for serial ports: a parallel "
                                            "port has no baud, parity or data bits (sercon "
                                            "takes it)");
        return std::nullopt;
    }
    const std::optional<LineSettings> line = LineSettings::Parse(given.back());
    if (!line) {
        status = RefuseCommandLine(program, "option '--line' takes B,P,BITS[,STOP] (9600,N,8; "
                                            "parity N, E or O; 7 or 8 bits; 1 or 2 stop bits), "
                                            "not '" +
                                                given.back() + "'");
    }
    return line;
}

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
    int refused = 0;
    const std::optional<LineSettings> line =
        LineFromCommandLine(commandLine, profile, program, refused);
    if (!line) {
        return refused;
    }
    if (const std::optional<int> portsRefused = SetUpPorts(commandLine, program)) {
        return *portsRefused;
    }
    if (commandLine.Has(kListPortsOption.name)) {
        return ListPorts(profile.portNames);
    }
    std::setlocale(LC_CTYPE, ""); // the terminal's character set, for typed text
    std::string what = "ports " + PortMapSummary(profile.portNames);
    if (profile.kind == PortKind::Serial) {
        what += "; line " + line->Text();
    }
    StartLogFromCommandLine(commandLine, profile.program, what);
    auto port = ports::CreateSystemPort();
    ConsoleInput input(stdin, stdout);
    return RunPortConsole(*port, input, profile, *line);
}

} // namespace zarvo::console
