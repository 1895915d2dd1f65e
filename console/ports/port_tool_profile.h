// port_tool_profile.h - what makes the one port console sercon or parcon.
//
//   kSerconProfile  serial ports COM1..COM3: each opened for reading and writing with
//                   9600 8N1; a port opened by a write pass stays open for the next pass
//   kParconProfile  parallel ports LPT1..LPT4: opened read-only for a read pass and
//                   write-only for a write pass, no line settings, closed after every pass
//
// Each program's main hands its profile to RunPortTool (port_tool.h); the tests hand either
// to the menu loop (port_console.h) in-process.
#pragma once

#include <span>
#include <string_view>

namespace zarvo::console {

enum class PortKind { Serial, Parallel };

struct PortToolProfile {
    const char* program; // the name in --help, --version and messages
    const char* summary; // the first line of --help
    PortKind kind;
    // The port names as the port map and --list-ports name them; the menu shows each as
    // "NAME:" and the port layer is asked for that name.
    std::span<const std::string_view> portNames;
    const char* environment; // the variables of these ports, for --help
    const char* banner;      // the two lines the menu loop starts with, each with its "\n"
    const char* bannerRule;
};

extern const PortToolProfile kSerconProfile;
extern const PortToolProfile kParconProfile;

} // namespace zarvo::console
