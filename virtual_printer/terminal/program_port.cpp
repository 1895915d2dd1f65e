#include "zarvo/vp/program_port.h"

#include "zarvo/ports/device_map.h"

namespace zarvo::vp {
namespace {

// "COM1", "COM1:", "lpt2" -> "ZARVO_COM1", "ZARVO_LPT2", in either case as --port takes the
// names; empty for anything but the ports the tools read (COM1..COM3, LPT1..LPT4).
std::string PortVariableName(const std::string& name) {
    const std::string port = ports::CanonicalPortName(name);
    return port.empty() ? std::string() : "ZARVO_" + port;
}

} // namespace

std::string ReadProgramPort(const CommandLine& given, ProgramPort& port) {
    for (const std::string& name : given.Values(kAsOption.name)) {
        port.port = name;
    }
    for (const std::string& path : given.Values(kLinkOption.name)) {
        port.linkPath = path;
    }
    port.portVariable = PortVariableName(port.port);
    if (port.portVariable.empty()) {
        return "--as " + port.port + " is no port the tools read (COM1..COM3, LPT1..LPT4)";
    }
    return {};
}

std::string ReadProgram(const CommandLine& given, std::vector<std::string>& program) {
    if (given.program) {
        if (given.program->empty()) {
            return "no program after --";
        }
        program = *given.program;
    }
    return {};
}

} // namespace zarvo::vp
