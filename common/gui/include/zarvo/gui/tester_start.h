// tester_start.h - the command line of a windowed tester, in the two steps its toolkit needs.
//
//   AnswerBeforeWindow(argc, argv, program, ports)
//       before the QApplication exists, so these work without a display: the command line
//       without the toolkit's one-dash options (-platform offscreen, -reverse): --help,
//       --version, an unknown option or stray argument (status 2); and, for a tester with
//       ports, a wrong --port (status 2) and --list-ports with the --port options given
//   StartFromCommandLine(argc, argv, program, ports)
//       after the QApplication has taken out its own options: the whole command line again
//       (a one-dash option the toolkit did not know is refused now); then the port map
//       (--port, port_options.h) and --log FILE (log_file.h), whose header line names the
//       program, its version and the port map (or, with no ports, the USB vendor asked for)
// Each returns the exit status when the program is to end now, nothing when it goes on.
#pragma once

#include "zarvo/common/command_line.h"

#include <optional>
#include <span>
#include <string_view>

namespace zarvo::gui {

inline constexpr OptionSpec kLogOption{
    "log", "FILE", "append every line of the message log to FILE, with the time"};

std::optional<int> AnswerBeforeWindow(int argc, char** argv, const ProgramDescription& program,
                                      std::span<const std::string_view> ports);
std::optional<int> StartFromCommandLine(int argc, char** argv, const ProgramDescription& program,
                                        std::span<const std::string_view> ports);

} // namespace zarvo::gui
