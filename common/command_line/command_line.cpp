/*
 * Checks a command line against a program's description and builds the help, version and refusal
 * texts from that same description. Parsing never ends the process: once it has printed an answer
 * or a refusal, it leaves the status in exitStatus for the caller to act on. The two built-in
 * options are put ahead of the program's own, and both the parser's table values and the order of
 * the help text depend on that layout. A separate quick scan answers help and version without
 * parsing anything else.
 */
#include "zarvo/common/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <getopt.h>

#ifndef ZARVO_KIT_VERSION
#error "the build gives the kit's version as ZARVO_KIT_VERSION"
#endif

namespace zarvo {
namespace {

constexpr OptionSpec kHelp{"help", nullptr, "show this help and exit"};
constexpr OptionSpec kVersion{"version", nullptr, "show the version and exit"};

// --help and --version first: they are answered before the program's own options.
std::vector<OptionSpec> AllOptions(const ProgramDescription& program) {
    std::vector<OptionSpec> all{kHelp, kVersion};
    all.insert(all.end(), program.options.begin(), program.options.end());
    return all;
}

std::string OptionColumn(const OptionSpec& option) {
    std::string column = std::string("--") + option.name;
    if (option.valueName != nullptr) {
        column += std::string(" ") + option.valueName;
    }
    return column;
}

int Answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

std::string VersionText(const ProgramDescription& program) {
    return std::string(program.program) + " (Zarvo printer kit) " + KitVersion() + "\n";
}

// A subcommand is documented in its program's manual page.
std::string ManualPage(const ProgramDescription& program) {
    const std::string name = program.program;
    // Cuts at the first space, so "zarvo watch" refers to zarvo(1); with no space, find gives npos
    // and the whole name stays.
    return name.substr(0, name.find(' ')) + "(1)";
}

} // namespace

int RefuseCommandLine(const ProgramDescription& program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.program,
                 why.c_str(), program.program);
    return program.refusalStatus;
}

bool CommandLine::Has(std::string_view name) const {
    for (const GivenOption& option : options) {
        if (option.name == name) {
            return true;
        }
    }
    return false;
}

// Keeps repeated options in the order given. The name is written without its dashes, and an option
// that takes no value contributes an empty string.
std::vector<std::string> CommandLine::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const GivenOption& option : options) {
        if (option.name == name) {
            values.push_back(option.value);
        }
    }
    return values;
}

std::string HelpText(const ProgramDescription& program) {
    std::string text = std::string("Usage: ") + program.program + " [OPTION]..." +
                       (program.runs != nullptr ? std::string(" ") + program.runs : "") +
                       (program.operands != nullptr ? std::string(" ") + program.operands : "") +
                       "\n" +
                       program.summary + "\n\nOptions:\n";
    const std::vector<OptionSpec> all = AllOptions(program);
    std::size_t width = 0;
    for (const OptionSpec& option : all) {
        width = std::max(width, OptionColumn(option).size());
    }
    // The program's own options first, as a reader looks for them.
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Starts after the two built-in options and wraps round: with five entries the order is 2,
        // 3, 4, 0, 1. The offset must match the number of options AllOptions puts in front.
        const OptionSpec& option = all[(i + 2) % all.size()];
        std::string column = OptionColumn(option);
        column.resize(width + 2, ' ');
        text += "  " + column + option.help + "\n";
    }
    // Notes, environment and files are added as they stand, so each text has to bring its own
    // final newline to keep the blank line before the next section.
    if (!program.notes.empty()) {
        text += "\n" + program.notes;
    }
    if (!program.environment.empty()) {
        text += "\nEnvironment:\n" + program.environment;
    }
    if (!program.files.empty()) {
        text += "\nFiles:\n" + program.files;
    }
    text += "\nSee the manual page " + ManualPage(program) + ".\n";
    return text;
}

// Compares whole words and ignores everything else, so an unknown option before --help does not
// hinder the answer. The first of the two words wins here, while ParseCommandLine prefers help
// wherever it stands.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramDescription& program) {
    for (int i = 1; i < argc; ++i) {
        // Words behind "--" are operands or another program's arguments, so a --help there is not
        // for this program.
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            return Answer(HelpText(program));
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return Answer(VersionText(program));
        }
    }
    return std::nullopt;
}

// Works through getopt's process-wide variables, so two parses must not overlap, and getopt may
// reorder argv when program.runs is null.
CommandLine ParseCommandLine(int argc, char** argv, const ProgramDescription& program) {
    CommandLine parsed;
    const std::vector<OptionSpec> all = AllOptions(program);
    std::vector<option> table;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The value getopt returns for an entry is its position plus one; the loop subtracts the
        // one again to find the OptionSpec.
        table.push_back({all[i].name, all[i].valueName != nullptr ? required_argument : no_argument,
                         nullptr, static_cast<int>(i) + 1});
    }
    // getopt_long has no length argument and finds the end of the table by this zero row.
    table.push_back({nullptr, 0, nullptr, 0});

    // Silences getopt's own messages, since RefuseCommandLine words the refusal.
    opterr = 0;
    optind = 0; // 0: getopt starts afresh, so the table can be parsed more than once
    // "+": a program that runs another stops at the first word that is no option, so that
    // program keeps its own options; ":" tells a missing value apart from an unknown option.
    const char* const shortOptions = program.runs != nullptr ? "+:" : ":";
    // These are only noted during the loop and acted on after it, so that a --help behind a bad
    // option is still seen.
    bool help = false, version = false;
    std::optional<std::string> refused;
    int examined = 1; // the word the last call of getopt started on
    for (int got; (got = ::getopt_long(argc, argv, shortOptions, table.data(), nullptr)) != -1;
         examined = optind) {
        if (got == '?' || got == ':') {
            // The first bad option is the one reported; later ones are passed over.
            if (!refused) {
                // A short option has no entry of its own in argv ("-zq" holds two); getopt
                // names it by its character, while a long one is named by its table value
                // (1.., below any printable character) or 0.
                const bool shortOption = got == '?' && optopt > ' ';
                const std::string given =
                    shortOption ? std::string{'-', static_cast<char>(optopt)} : argv[optind - 1];
                // For "--help=x" the name is "--help", which matches an option without a value, so
                // the message is that it takes none. "--nope=x" matches nothing and is reported
                // whole as unknown.
                const std::string name = given.substr(0, given.find('='));
                const bool valueForAFlag =
                    got == '?' && name.size() < given.size() &&
                    std::any_of(all.begin(), all.end(), [&](const OptionSpec& spec) {
                        return spec.valueName == nullptr && name == std::string("--") + spec.name;
                    });
                refused = valueForAFlag ? "option '" + name + "' takes no value"
                          : got == '?'  ? "unknown option '" + given + "'"
                                        : "option '" + given + "' needs a value";
            }
            continue;
        }
        const OptionSpec& spec = all[static_cast<std::size_t>(got - 1)];
        help = help || std::strcmp(spec.name, "help") == 0;
        version = version || std::strcmp(spec.name, "version") == 0;
        // Stores the name from the table, not the word typed: getopt_long accepts unambiguous
        // abbreviations, and Has and Values compare full names.
        parsed.options.push_back({spec.name, optarg != nullptr ? optarg : ""});
    }
    // getopt steps over a "--" that ends the options, and stops on any other word.
    const bool doubleDash = optind > examined;
    // For "prog --x -- ls" the last getopt call starts at word 2 and leaves optind at 3, so a "--"
    // was passed; for "prog --x ls" both are 2. With nothing behind the "--", program is set but
    // empty, which differs from not being set.
    if (program.runs != nullptr && doubleDash) {
        parsed.program.emplace(argv + optind, argv + argc);
    }
    // The order sets the precedence: help, version, the first bad option, then the operand checks.
    // Exactly one text is printed, even if several apply.
    if (help) {
        parsed.exitStatus = Answer(HelpText(program));
    } else if (version) {
        parsed.exitStatus = Answer(VersionText(program));
    } else if (refused) {
        parsed.exitStatus = RefuseCommandLine(program, *refused);
    } else if (program.operands != nullptr) {
        // Where getopt may reorder, it has moved the operands behind the options by now, so "a --x
        // b" gives a and b.
        parsed.operands.assign(argv + optind, argv + argc);
        const int given = static_cast<int>(parsed.operands.size());
        if (given < program.minOperands) {
            parsed.exitStatus = RefuseCommandLine(program, std::string("missing ") + program.operands);
        } else if (program.maxOperands >= 0 && given > program.maxOperands) {
            // A negative maxOperands means no limit. Otherwise the index maxOperands is the first
            // operand too many: with a limit of 1, "a b" names b.
            parsed.exitStatus = RefuseCommandLine(
                program, "unexpected argument '" +
                             parsed.operands[static_cast<std::size_t>(program.maxOperands)] + "'");
        }
    } else if (optind < argc && !parsed.program) {
        // Reached when the program takes no operands and a word is left over; words behind a "--"
        // for a program to run are already in parsed.program and do not count.
        parsed.exitStatus = RefuseCommandLine(
            program, std::string("unexpected argument '") + argv[optind] + "'" +
                         (program.runs != nullptr ? " (a program to run comes after --)" : ""));
    }
    return parsed;
}

const char* KitVersion() {
    return ZARVO_KIT_VERSION;
}

} // namespace zarvo
