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
    int gadgets = 1;                  // printers played, each a gadget on a controller of its own
    bool help = false;
};

// Parses argv[1..argc-1] (argv[0] is the subcommand). nullopt with `error` set when an option
// is unknown, its value is bad or no function is asked for.
std::optional<GadgetOptions> ParseGadgetOptions(int argc, char** argv, std::string& error);

// The usage text, options and control commands.
std::string GadgetUsage();

// The options of printer `index` (0-based) of --gadgets N. The first is as given; the one at
// index i > 0 is gadget NAME-<i+1> with the serial number counted on by i (CountedSerial),
// and a control FIFO and a record of its own: FIFO.<i+1>, FILE.<i+1>. A NAME not given is
// zarvo-<pid>. The device controller is left to the caller.
GadgetOptions OptionsOfGadget(const GadgetOptions& options, int index);

// The serial number with its trailing digits counted on by `by`, keeping their width
// ("ZV00123407", 1 -> "ZV00123408"); one that ends in no digit gets "-<by + 1>".
std::string CountedSerial(const std::string& serial, int by);

} // namespace zarvo::vp
