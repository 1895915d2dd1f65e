// usb_face_options.h - the command line of the virtual printer's USB face.
#pragma once

#include "usb_descriptors.h"
#include "zarvo/vp/printer_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::vp {

struct UsbFaceOptions {
    std::vector<UsbIdentity> printers; // what each emulated printer presents, in bus order
    PaperState paper = PaperState::Ready;
    std::vector<std::string> program; // the program and its arguments
    bool help = false;
};

// Parses argv[1..argc-1] (argv[0] is the subcommand). nullopt with `error` set when an option
// is unknown or its value is bad.
std::optional<UsbFaceOptions> ParseUsbFaceOptions(int argc, char** argv, std::string* error);

extern const char kUsbFaceUsage[];

} // namespace zarvo::vp
