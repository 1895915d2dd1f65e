// gadget_options.h - the command line of the virtual printer's gadget face.
//
//   kGadgetFace              its description: the option table, --help
//   ReadGadgetOptions(given, options)
//       the options given (ParseCommandLine with kGadgetFace) into options; returns what is
//       wrong with them (a bad value, no function asked for), or an empty text
#pragma once

#include "usb_descriptors.h"
#include "zarvo/common/command_line.h"
#include "zarvo/vp/model_options.h"

#include <string>
#include <vector>

namespace zarvo::vp {

// The model settings: --reply, --delay, --record, --line (of the serial function's printer)
// and --paper.
struct GadgetOptions : ModelSettings {
    std::string udc;  // empty: the first device controller
    std::string name; // the gadget's name in configfs; empty: "zarvo-<pid>"
    UsbIdentity identity;
    bool printer = false;             // the kernel's printer function
    bool serial = false;              // the CDC-ACM serial function over FunctionFS
    std::string controlPath;          // a FIFO the face makes and reads commands from
    std::vector<std::string> program; // run with the gadget plugged; empty: serve until a signal
};

extern const ProgramDescription kGadgetFace;

std::string ReadGadgetOptions(const CommandLine& given, GadgetOptions& options);

} // namespace zarvo::vp
