/*
 * Dispatches a zarvo command line: the first argument picks the subcommand whose description
 * drives the parsing and whose runner returns the exit status, while a missing or unknown name is
 * refused with zarvo's own description.
 */
#include "commands.h"
#include "zarvo_options.h"

#include <cstring>

namespace zarvo::cli {

namespace {

using Runner = int (*)(const CommandLine&, Devices&, const Streams&);

struct Entry {
    const char* name;
    Runner run;
};
constexpr Entry kRunners[] = {
    {"list", RunList},     {"status", RunStatus}, {"send", RunSend},     {"read", RunRead},
    {"find-line", RunFindLine}, {"doctor", RunDoctor}, {"watch", RunWatch},
};

std::string SubcommandNames() {
    std::string names;
    for (const Subcommand& each : kSubcommands) {
        names += (names.empty() ? "" : ", ") + std::string(each.name);
    }
    return names;
}

} // namespace

int RunZarvo(int argc, char** argv, Devices& devices, const Streams& streams) {
    const ProgramDescription& zarvo = ZarvoDescription();
    // argc is tested first because argv[1] is a string only when there is an argument.
    if (argc < 2 || argv[1][0] == '-') {
        if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, zarvo)) {
            return *answered;
        }
        return RefuseCommandLine(zarvo, argc < 2 ? "missing SUBCOMMAND (" + SubcommandNames() + ")"
                                                 : "unknown option '" + std::string(argv[1]) +
                                                       "' before the subcommand");
    }
    for (const Entry& entry : kRunners) {
        if (std::strcmp(argv[1], entry.name) == 0) {
            // Each name in kRunners must have a description, since the pointer is used directly.
            const ProgramDescription& description = *DescriptionOf(entry.name);
            // The shift by one puts the subcommand where a program name stands: "zarvo status
            // COM1" is parsed as "status COM1", with a count of 2.
            const CommandLine commandLine = ParseCommandLine(argc - 1, argv + 1, description);
            return entry.run(commandLine, devices, streams);
        }
    }
    return RefuseCommandLine(zarvo, "unknown subcommand '" + std::string(argv[1]) + "' (" +
                                        SubcommandNames() + ")");
}

} // namespace zarvo::cli
