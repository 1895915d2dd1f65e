// termios_settings.h - how the port layer edits a terminal's settings, kept apart from the
// device so each edit can be checked on a plain termios.
//
//   MakeRaw(line)            bytes pass unchanged: no echo, line editing, CR/LF translation,
//                            XON/XOFF (either way) or signals; receiver on; a read returns
//                            what has come. Speed, size, parity, handshake are left alone.
//   ApplyLine(line, serial)  speed, data bits, parity and stop bits; every other flag stays.
//                            A speed termios has no constant for leaves the speed as it was.
//   LineSettingsOf(line)     the line settings a terminal is set to, read back (the virtual
//                            printer reads so what the tool set its end of the line to);
//                            nothing for a speed outside the table or 5 or 6 data bits.
//
// One table of speeds serves both ways.
#pragma once

#include "zarvo/ports/port.h"

#include <optional>
#include <termios.h>

namespace zarvo::ports {

void MakeRaw(termios& line);
void ApplyLine(termios& line, const LineSettings& settings);
std::optional<LineSettings> LineSettingsOf(const termios& line);

} // namespace zarvo::ports
