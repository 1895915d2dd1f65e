// serial_options.h - the command line of the virtual printer's serial face.
//
//   kSerialFace                 its description: the option table, --help
//   ReadSerialOptions(given, options)
//       the options given (ParseCommandLine with kSerialFace) into options; returns what is
//       wrong with them, or an empty text
#pragma once

#include "zarvo/common/command_line.h"
#include "zarvo/vp/model_options.h"
#include "zarvo/vp/program_port.h"

#include <string>
#include <vector>

namespace zarvo::vp {

struct SerialOptions : ModelSettings, ProgramPort {
    std::string controlPath;
    std::string replayPath; // a transcript to answer from; empty: the model answers // a FIFO of
                            // control commands; empty: none
    std::vector<std::string> program; // empty: serve until interrupted
};

extern const ProgramDescription kSerialFace;

std::string ReadSerialOptions(const CommandLine& given, SerialOptions& options);

} // namespace zarvo::vp
