// command_setup.h - what every subcommand does first, and the question most of them ask.
//
//   SetUpCommand(cl, d, setup)  checks --port (each NAME=DEVICE, given to the port map),
//                               --line, --timeout and the PRINTERs; a wrong one is refused
//                               with d's status before anything is opened
//   AskStatus(devices, ...)     opens the printer, asks its state, lets it go; a printer that
//                               cannot be opened is in-use or unreachable, and the reason goes
//                               to the error stream
#pragma once

#include "devices.h"
#include "status_report.h"
#include "zarvo_options.h"

#include <optional>
#include <vector>

namespace zarvo::cli {

struct CommandSetup {
    std::vector<PrinterName> printers;
    LineChoice line;
    std::chrono::milliseconds timeout{0}; // 0: the link's own
    bool json = false;
};

// nullopt to go on; otherwise the exit status of the refusal.
std::optional<int> SetUpCommand(const CommandLine& commandLine,
                                const ProgramDescription& description, CommandSetup& setup);

// The line settings to use for a serial printer: --line, or with --line auto what the search
// finds (nothing when no trial was answered).
std::optional<LineSettings> LineFor(Devices& devices, const PrinterName& printer,
                                    const LineChoice& choice, std::FILE* err);

StatusReport AskStatus(Devices& devices, const PrinterName& printer, const LineChoice& line,
                       std::chrono::milliseconds timeout, std::FILE* err);

// The system's words for an error number, for a state's text ("No such file or directory").
std::string ReasonText(int errorNumber);

} // namespace zarvo::cli
