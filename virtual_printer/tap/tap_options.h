// tap_options.h - the command line of the virtual printer's tap face, which stands between
// a program and a real printer and writes down what the two say to each other.
//
//   kTapFace                 its description: the option table, --help
//   ReadTapOptions(given, options)
//       the options given (ParseCommandLine with kTapFace) into options; returns what is
//       wrong with them, or an empty text
#pragma once

#include "zarvo/common/command_line.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/vp/program_port.h"

#include <string>
#include <vector>

namespace zarvo::vp {

struct TapOptions : ProgramPort {
    std::string device;         // serial: the real device; empty with usbSerial
    std::string usbSerial;      // USB: the printer's serial-number string
    LineSettings line;          // the device's settings until the program sets its own
    std::string transcriptPath; // empty: standard output
    bool json = false;
    std::string pcapPath;             // USB: the raw capture; empty: none
    std::vector<std::string> program; // empty: tap until interrupted
};

extern const ProgramDescription kTapFace;

[[nodiscard]] std::string ReadTapOptions(const CommandLine& given, TapOptions& options);

} // namespace zarvo::vp
