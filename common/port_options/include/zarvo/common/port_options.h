// port_options.h - the port side of the command line of sercon, parcon and the serial
// testers: --port, --list-ports, and what their --help says of the port map.
//
//   kPortOption, kListPortsOption   the two options, for a program's option table
//   kSerialPortEnvironment,         the variables of the serial or the parallel ports, the
//   kParallelPortEnvironment,       files of the port map and the order in which they count,
//   kPortFiles, kPortPrecedence     for --help
//   SetUpPorts(commandLine, program)
//       gives the port layer the --port options and the port reporter. A --port that is no
//       NAME=DEVICE of a port of the kit (the name in either case) is a wrong command line:
//       refused as RefuseCommandLine does, and its exit status 2 returned, before anything
//       is opened. Each skipped line of a map file is told on standard error as
//       "<program>: <why>", and the program goes on with the rest; the port layer's notices
//       go to standard error, and with ZARVO_DEBUG=1 a trace of every port call. Returns
//       nothing when the program is to go on.
//   RefuseWrongPorts(commandLine, program)
//       that refusal alone, for a program that checks its command line before it sets up
//   ListPorts(ports)               --list-ports on standard output; returns exit status 0
//   PortMapSummary(ports)          "COM1=/dev/ttyUSB0 (--port), COM2=..." for a log header
#pragma once

#include "zarvo/common/command_line.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarvo {

inline constexpr OptionSpec kPortOption{
    "port", "NAME=DEVICE", "use DEVICE for port NAME, e.g. COM1=/dev/ttyUSB0 (repeatable)"};
inline constexpr OptionSpec kListPortsOption{
    "list-ports", nullptr, "list the ports, their devices and the devices found, then exit"};

extern const char kSerialPortEnvironment[];
extern const char kParallelPortEnvironment[];
extern const char kPortFiles[];
extern const char kPortPrecedence[];

std::optional<int> SetUpPorts(const CommandLine& commandLine, const ProgramDescription& program);
std::optional<int> RefuseWrongPorts(const CommandLine& commandLine,
                                    const ProgramDescription& program);
int ListPorts(std::span<const std::string_view> ports);
std::string PortMapSummary(std::span<const std::string_view> ports);

} // namespace zarvo
