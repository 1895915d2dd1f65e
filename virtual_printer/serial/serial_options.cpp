#include "serial_options.h"

#include "zarvo/ports/device_map.h"

namespace zarvo::vp {
namespace {

constexpr OptionSpec kAsOption{"as", "PORT",
                               "the port the printer stands for, COM1..COM3 or LPT1..LPT4 "
                               "(default COM1)"};

constexpr OptionSpec kLinkOption{"link", "PATH",
                                 "keep a symlink at PATH to the device while it is plugged in; "
                                 "PROGRAM is given PATH"};
constexpr OptionSpec kControlOption{"control", "FIFO",
                                    "make FIFO and take commands from it, one a line (below)"};

constexpr OptionSpec kOptions[] = {
    kAsOption,   kReplyOption, kDelayOption, kGreetingOption, kRecordOption,
    kLineOption, kPaperOption, kLinkOption,  kControlOption,
};

// "COM1", "COM1:", "lpt2" -> "ZARVO_COM1", "ZARVO_LPT2", in either case as --port takes the
// names; empty for anything but the ports the tools read (COM1..COM3, LPT1..LPT4).
std::string PortVariableName(const std::string& name) {
    const std::string port = ports::CanonicalPortName(name);
    return port.empty() ? std::string() : "ZARVO_" + port;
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
    "Without, it prints \"ZARVO_COM1=/dev/pts/N\" (the link with --link), again after each\n"
    "plug, and serves until interrupted (Ctrl-C, SIGTERM or SIGHUP). At the end a summary of\n"
    "what the printer received goes to standard error.\n"
    "Control commands: paper ready|out|jam, hold on|off, line B,P,BITS, send HEX (bytes\n"
    "sent unasked), unplug (the pseudo-terminal and the link go: the program sees a\n"
    "hang-up), plug (a new pseudo-terminal, under the same link).\n",
    "[-- PROGRAM ARGS...]"};

std::string ReadSerialOptions(const CommandLine& given, SerialOptions& options) {
    if (std::string why = ReadModelSettings(given, options); !why.empty()) {
        return why;
    }
    for (const std::string& port : given.Values(kAsOption.name)) {
        options.port = port;
    }
    for (const std::string& path : given.Values(kLinkOption.name)) {
        options.linkPath = path;
    }
    for (const std::string& path : given.Values(kControlOption.name)) {
        options.controlPath = path;
    }
    options.portVariable = PortVariableName(options.port);
    if (options.portVariable.empty()) {
        return "--as " + options.port + " is no port the tools read (COM1..COM3, LPT1..LPT4)";
    }
    if (options.linkPath == options.controlPath && !options.linkPath.empty()) {
        return "--link and --control name the same path " + options.linkPath;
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
