/*
 * Asks one printer for its state, prints the answer as a line of text or JSON, and turns the state
 * into the exit status.
 */
#include "command_setup.h"
#include "commands.h"

namespace zarvo::cli {

int RunStatus(const CommandLine& commandLine, Devices& devices, const Streams& streams) {
    const ProgramDescription& description = *DescriptionOf("status");
    CommandSetup setup;
    // A value here is the exit status of a refused command line; setup is used just when there is
    // none.
    if (const std::optional<int> refused = SetUpCommand(commandLine, description, setup)) {
        return *refused;
    }
    const StatusReport report =
        AskStatus(devices, setup.printers.front(), setup.line, setup.timeout, streams.err);
    const std::string shown = setup.json ? JsonLine(StatusJson(report)) : StatusLine(report);
    std::fprintf(streams.out, "%s\n", shown.c_str());
    return ExitStatusOf(report.reading.state);
}

} // namespace zarvo::cli
