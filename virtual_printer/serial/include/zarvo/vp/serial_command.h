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
// The options (serial_options.h) set up the printer model: its replies, the delay of its
// answers, a greeting, a record of what it received and the line settings it runs at.
#pragma once

namespace zarvo::vp {

int RunSerialCommand(int argc, char** argv);

} // namespace zarvo::vp
