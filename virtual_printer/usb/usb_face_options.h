// usb_face_options.h - the command line of the virtual printer's USB face.
//
//   kUsbFace                 its description: the option table, --help
//   ReadUsbFaceOptions(given, options)
//       the options given (ParseCommandLine with kUsbFace) into options; returns what is
//       wrong with them (a bad value, no program), or an empty text
#pragma once

#include "zarvo/common/command_line.h"
#include "zarvo/vp/model_options.h"
#include "zarvo/vp/usb_descriptors.h"

#include <string>
#include <vector>

namespace zarvo::vp {

// The model settings (only --paper here) hold for every printer.
struct UsbFaceOptions : ModelSettings {
    std::vector<UsbIdentity> printers; // what each emulated printer presents, in bus order
    std::vector<std::string> program;  // the program and its arguments
    std::string replayPath;            // a transcript every printer answers from; empty: none
};

extern const ProgramDescription kUsbFace;

std::string ReadUsbFaceOptions(const CommandLine& given, UsbFaceOptions& options);

} // namespace zarvo::vp
