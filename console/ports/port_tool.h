// port_tool.h - the whole program sercon or parcon, after its main.
//
// RunPortTool reads the command line of the profile's program (--port, --list-ports, --line,
// --log, --help, --version), sets up the port map, starts the log file of --log
// (zarvo/common/log_file.h), then runs the menu loop on the system's port with
// standard input and output, and returns the exit status.
#pragma once

#include "port_tool_profile.h"

namespace zarvo::console {

int RunPortTool(int argc, char** argv, const PortToolProfile& profile);

} // namespace zarvo::console
