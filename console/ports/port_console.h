// port_console.h - the menu loop of the port console tools sercon and parcon.
//
// The profile (port_tool_profile.h) gives the banner, the ports of the port menu and how a
// pass uses its port: serial ports are opened for reading and writing, at 9600 8N1 or the
// settings of sercon's --line, and a port
// opened by a write pass stays open for the next read; parallel ports are opened read-only
// for a read pass and write-only for a write pass, with no line settings, and closed at the
// end of every pass.
//
// The loop prints its menus and messages on standard output and reads its answers through
// ConsoleInput. It ends at the first answer outside a menu's choices or at the end of
// input, closes what is open and returns 0. An answer that is no number, or a text too long
// to send, prints why and starts the next pass with nothing opened or sent.
#pragma once

#include "port_tool_profile.h"
#include "zarvo/common/console_input.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/ports/port.h"

namespace zarvo::console {

// The serial line settings of sercon unless --line says otherwise.
inline constexpr LineSettings kDefaultSerialLine{9600, Parity::None, 8, 1};

// serialLine: what a serial port is set to at each open (parallel ports take none).
int RunPortConsole(ports::Port& port, ConsoleInput& input, const PortToolProfile& profile,
                   const LineSettings& serialLine = kDefaultSerialLine);

} // namespace zarvo::console
