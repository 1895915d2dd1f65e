// command_line.h - the command line of every program of the kit, from one option table.
//
//   ParseCommandLine(argc, argv, program)  the options given, or the exit status when the
//                                          program is to end at once
//   AnswerHelpOrVersion(argc, argv, program)  only --help and --version, for a program whose
//                                          window toolkit takes its own options out first
//   RefuseCommandLine(program, why)        a refusal, as ParseCommandLine makes it, for a value
//                                          the program itself found wrong; returns the
//                                          program's refusal status (2 unless it says)
//   HelpText(program)                      what --help prints
//   KitVersion()                           the kit's version, as the build gives it
//
// Each program describes itself once (ProgramDescription); --help and --version are added to
// its options here, and --help is made from the same table, so the two never disagree.
// Options are long options only ("--port VALUE" or "--port=VALUE"; a unique prefix is taken,
// as getopt_long takes it). Outcomes:
//   --help     the help on standard output, exit status 0
//   --version  "<program> (Zarvo printer kit) <version>" on standard output, exit status 0
//   an unknown option, a missing value, or an argument that is no option: a message and a
//   pointer to --help on standard error, exit status 2
// --help and --version are answered before any other option is looked at.
// A program that runs another (ProgramDescription::runs) takes its options up to the first
// word that is no option; the words after "--" are that program and its arguments, kept as
// they are (its own options included).
// A program that takes words of its own (ProgramDescription::operands, "PRINTER") finds them
// in CommandLine::operands, in order, wherever they stand among the options; too few or too
// many is a refusal.
// A program may refuse with another status than 2 (ProgramDescription::refusalStatus: a
// health check's "unknown" is 3).
// The name may be a program and a subcommand ("zarvo-virtual-printer usb"); the manual page
// --help points to is the program's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

struct OptionSpec {
    const char* name;      // without the dashes: "port"
    const char* valueName; // "NAME=DEVICE"; nullptr for an option without a value
    const char* help;      // one line
};

struct ProgramDescription {
    const char* program; // "sercon"
    const char* summary; // one line: what the program is for
    std::span<const OptionSpec> options;
    std::string environment; // lines of "  NAME  meaning\n"; empty: none read
    std::string files;       // the same for the files read
    // Given by the programs that have them (the defaults keep the others' tables short).
    std::string notes{}; // lines --help shows after the options; empty: none
    // For a program that runs another: the usage after the options, "[-- PROGRAM ARGS...]".
    // nullptr: the program takes no arguments.
    const char* runs = nullptr;
    // For a program that takes words of its own: their usage after the options ("PRINTER",
    // "PRINTER..."), and how many it takes (maxOperands -1: no limit). nullptr: none.
    const char* operands = nullptr;
    int minOperands = 0;
    int maxOperands = 0;
    // The exit status of a refused command line.
    int refusalStatus = 2;
};

struct GivenOption {
    std::string name; // without the dashes
    std::string value;
};

struct CommandLine {
    std::vector<GivenOption> options; // in the order given
    std::optional<int> exitStatus;    // set: the program ends now with this status
    // With ProgramDescription::runs: the words after "--" (empty when nothing follows it);
    // nullopt when no "--" was given.
    std::optional<std::vector<std::string>> program;
    // With ProgramDescription::operands: the words that are no option, in order.
    std::vector<std::string> operands;

    bool Has(std::string_view name) const;
    std::vector<std::string> Values(std::string_view name) const;
};

CommandLine ParseCommandLine(int argc, char** argv, const ProgramDescription& program);
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramDescription& program);
int RefuseCommandLine(const ProgramDescription& program, const std::string& why);
std::string HelpText(const ProgramDescription& program);
const char* KitVersion();

} // namespace zarvo
