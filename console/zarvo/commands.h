// commands.h - zarvo's subcommands, each run on its parsed command line.
//
// Each returns the exit status; its result goes to streams.out, its reasons to streams.err.
// RunZarvo picks the subcommand from argv[1] and answers zarvo's own --help and --version.
#pragma once

#include "devices.h"
#include "zarvo/common/command_line.h"

namespace zarvo::cli {

int RunStatus(const CommandLine& commandLine, Devices& devices, const Streams& streams);
int RunSend(const CommandLine& commandLine, Devices& devices, const Streams& streams);
int RunRead(const CommandLine& commandLine, Devices& devices, const Streams& streams);
int RunFindLine(const CommandLine& commandLine, Devices& devices, const Streams& streams);
int RunDoctor(const CommandLine& commandLine, Devices& devices, const Streams& streams);
int RunList(const CommandLine& commandLine, Devices& devices, const Streams& streams);
int RunWatch(const CommandLine& commandLine, Devices& devices, const Streams& streams);

int RunZarvo(int argc, char** argv, Devices& devices, const Streams& streams = {});

} // namespace zarvo::cli
