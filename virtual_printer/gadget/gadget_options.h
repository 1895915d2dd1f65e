// gadget_options.h - the command line of the virtual printer's gadget face.
//
//   kGadgetFace              its description: the option table, --help
//   ReadGadgetOptions(given, options)
//       the options given (ParseCommandLine with kGadgetFace) into options, the program's
//       user among them (ChooseProgramUser); returns what is wrong with them (a bad value, no
//       function asked for, no such user), or an empty text
//   OptionsOfGadget(options, index)
//       the options of printer `index` (0-based) of --gadgets N. The first is as given; the
//       one at index i > 0 is gadget NAME-<i+1> with the serial number counted on by i
//       (CountedSerial), and a control FIFO and a record of its own: FIFO.<i+1>, FILE.<i+1>.
//       A NAME not given is zarvo-<pid>. The device controller is left to the caller.
//   CountedSerial(serial, by)
//       the serial number with its trailing digits counted on by `by`, keeping their width
//       ("ZV00123407", 1 -> "ZV00123408"); one that ends in no digit gets "-<by + 1>"
#pragma once

#include "zarvo/common/command_line.h"
#include "zarvo/vp/model_options.h"
#include "zarvo/vp/program_start.h"
#include "zarvo/vp/usb_descriptors.h"

#include <optional>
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
    std::optional<ProgramUser> programUser; // --user, or who called sudo; empty: this process's
    int gadgets = 1;        // printers played, each a gadget on a controller of its own
    std::string replayPath; // a transcript the printers answer from; empty: none
};

extern const ProgramDescription kGadgetFace;

std::string ReadGadgetOptions(const CommandLine& given, GadgetOptions& options);
GadgetOptions OptionsOfGadget(const GadgetOptions& options, int index);
std::string CountedSerial(const std::string& serial, int by);

} // namespace zarvo::vp
