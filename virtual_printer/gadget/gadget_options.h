// gadget_options.h - the command line of the virtual printer's gadget face, parsed with
// getopt_long from one option table.
#pragma once

#include "usb_descriptors.h"
#include "zarvo/vp/printer_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::vp {

struct GadgetOptions {
    std::string udc;  // empty: the first device controller
    std::string name; // the gadget's name in configfs; empty: "zarvo-<pid>"
    UsbIdentity identity;
    bool printer = false; // the kernel's printer function
    bool serial = false;  // the CDC-ACM serial function over FunctionFS
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> replies;
    int delayMs = 0;
    std::string recordPath;
    std::string controlPath; // a FIFO the face makes and reads commands from
    LineSettings line;
    PaperState paper = PaperState::Ready;
    std::vector<std::string> program; // run with the gadget plugged; empty: serve until a signal
    bool help = false;
};

// Parses argv[1..argc-1] (argv[0] is the subcommand). nullopt with `error` set when an option
// is unknown, its value is bad or no function is asked for.
std::optional<GadgetOptions> ParseGadgetOptions(int argc, char** argv, std::string& error);

// The usage text, options and control commands.
std::string GadgetUsage();

} // namespace zarvo::vp
