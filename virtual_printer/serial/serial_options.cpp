/*
 * Turns the command line of the serial face into a SerialOptions and holds the description that
 * parsing and --help work from. ReadSerialOptions hands the same parsed line to one reader after
 * another, each filling its own part of the struct. The first complaint ends the reading and goes
 * back as text, with options then only partly filled.
 */
#include "serial_options.h"

#include "zarvo/vp/control_fifo.h"
#include "zarvo/vp/replay_script.h"

namespace zarvo::vp {
namespace {

constexpr OptionSpec kOptions[] = {
    kAsOption,   kReplyOption, kDelayOption, kGreetingOption, kRecordOption,
    kLineOption, kPaperOption, kLinkOption,  kControlOption,  kReplayOption,
};

} // namespace

// A const at namespace scope is private to its file unless declared extern first; the declaration
// in the header gives this one its linkage.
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
    if (std::string why = ReadProgramPort(given, options); !why.empty()) {
        return why;
    }
    // The last one given wins: "--control a --control b" leaves b.
    for (const std::string& path : given.Values(kControlOption.name)) {
        options.controlPath = path;
    }
    for (const std::string& path : given.Values(kReplayOption.name)) {
        options.replayPath = path;
    }
    // linkPath sits in the ProgramPort part, so this test comes after ReadProgramPort. Two empty
    // paths are equal as well, but mean that neither was asked for.
    if (options.linkPath == options.controlPath && !options.linkPath.empty()) {
        return "--link and --control name the same path " + options.linkPath;
    }
    return ReadProgram(given, options.program);
}

} // namespace zarvo::vp
