#include "serial_options.h"

#include <cctype>

namespace zarvo::vp {
namespace {

constexpr OptionSpec kAsOption{"as", "PORT",
                               "the port the printer stands for, COM1..COM3 or LPT1..LPT4 "
                               "(default COM1)"};

constexpr OptionSpec kOptions[] = {
    kAsOption, kReplyOption, kDelayOption, kGreetingOption, kRecordOption, kLineOption,
};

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

const ProgramDescription kSerialFace{
    "zarvo-virtual-printer serial",
    "Plays a Zarvo printer on a new pseudo-terminal that stands for a port of the tools.",
    kOptions,
    "  ZARVO_COM1..ZARVO_COM3, ZARVO_LPT1..ZARVO_LPT4  set for PROGRAM to the pseudo-terminal "
    "(--as)\n",
    "",
    "With PROGRAM it runs it on this terminal and ends when it ends, with its exit status.\n"
    "Without, it prints \"ZARVO_COM1=/dev/pts/N\" and serves until interrupted (Ctrl-C,\n"
    "SIGTERM or SIGHUP). At the end a summary of what the printer received goes to standard\n"
    "error.\n",
    "[-- PROGRAM ARGS...]"};

std::string ReadSerialOptions(const CommandLine& given, SerialOptions& options) {
    if (std::string why = ReadModelSettings(given, options); !why.empty()) {
        return why;
    }
    for (const std::string& port : given.Values(kAsOption.name)) {
        options.port = port;
    }
    options.portVariable = PortVariableName(options.port);
    if (options.portVariable.empty()) {
        return "--as " + options.port + " is no port the tools read (COM1..COM3, LPT1..LPT4)";
    }
    if (given.program) {
        if (given.program->empty()) {
            return "no program after --";
        }
        options.program = *given.program;
    }
    return {};
}

} // namespace zarvo::vp
