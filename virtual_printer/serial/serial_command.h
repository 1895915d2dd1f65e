// serial_command.h - the "serial" subcommand of zarvo-virtual-printer.
//
//   zarvo-virtual-printer serial [--as PORT] [--reply TAG=HEX]... [--delay MS]
//                                [--greeting HEX] [--record FILE] [--line B,P,BITS]
//                                [-- PROGRAM ARGS...]
//
// Plays a printer on a new pseudo-terminal, standing for PORT ("COM1" unless --as says
// otherwise; any port name of the tools, COM or LPT).
//   without PROGRAM  prints "ZARVO_COM1=/dev/pts/N" on standard output (the setting a tool in
//                    another shell needs) and serves until interrupted (Ctrl-C or SIGTERM)
//   with PROGRAM     runs it with ZARVO_COM1 (or the variable of PORT) set to the pty path,
//                    on this terminal's standard input and output, and ends when it ends,
//                    with its exit status
// Either way a short summary of what the printer received goes to standard error at the end.
//   --reply TAG=HEX   answer the complete tag TAG (e.g. "<S1>") with these bytes, given as
//                     hex pairs ("06419C"); an empty HEX silences a built-in answer
//   --delay MS        every answer goes out MS milliseconds after what asked for it
//   --greeting HEX    bytes the printer sends at once, unasked (they wait in the port)
//   --record FILE     write every byte received to FILE, as it arrives
//   --line B,P,BITS   the line settings the printer runs at (9600,N,8 unless given); it
//                     answers only a host at these settings, and "<br...>" changes them
#pragma once

namespace zarvo::vp {

int RunSerialCommand(int argc, char** argv);

} // namespace zarvo::vp
