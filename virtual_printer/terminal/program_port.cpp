#include "zarvo/vp/program_port.h"

#include <cctype>

namespace zarvo::vp {
namespace {

// "COM1", "COM1:", "lpt2" -> "ZARVO_COM1", "ZARVO_LPT2"; empty for anything but the ports
// the tools read (COM1..COM3, LPT1..LPT4).
std::string PortVariableName(std::string name) {
    if (!name.empty() && name.back() == ':') {
        name.pop_back();
    }
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const bool known = name.size() == 4 && name[3] >= '1' &&
                       ((name.starts_with("COM") && name[3] <= '3') ||
                        (name.starts_with("LPT") && name[3] <= '4'));
    return known ? "ZARVO_" + name : std::string();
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
