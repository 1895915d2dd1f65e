// port_console.h - the menu loop of the port console tools sercon and parcon.
//
// One source, built twice: compiled with ZARVO_SERIAL_BUILD=1 it is sercon (serial ports
// "COM1:".."COM3:", opened for reading and writing, 9600 8N1; a port opened by a write pass
// stays open for the next read), with ZARVO_SERIAL_BUILD=0 it is parcon (parallel ports
// "LPT1:".."LPT4:", opened read-only for a read pass and write-only for a write pass, no line
// settings, closed at the end of every pass).
//
// The loop prints its menus and messages on standard output and reads its answers through
// ConsoleInput. It ends at the first answer outside a menu's choices or at the end of
// input, closes what is open and returns 0. An answer that is no number, or a text too long
// to send, prints why and starts the next pass with nothing opened or sent.
#pragma once

#include "common/console_input.h"
#include "platform/ports/port.h"

namespace zarvo::console {

int RunPortConsole(ports::Port& port, ConsoleInput& input);

} // namespace zarvo::console
