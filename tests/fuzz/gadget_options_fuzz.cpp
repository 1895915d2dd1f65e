// The gadget face's command line, through its real option table: whatever the words, the
// options read hold values the face can run with, and the printers of --gadgets N each
// present a serial number of their own, counted on from the one given, that fits a USB
// string descriptor as the given one does.
//
// Input: the words, each ended by a zero byte.
#include "fuzz_check.h"
#include "gadget_options.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarvo::fuzz::Words words("gadget", zarvo::fuzz::Text(data, size));
    const zarvo::CommandLine given =
        zarvo::ParseCommandLine(words.argc(), words.argv(), vp::kGadgetFace);
    if (given.exitStatus) {
        return 0;
    }
    vp::GadgetOptions options;
    if (!vp::ReadGadgetOptions(given, options).empty()) {
        return 0;
    }
    Check(options.printer || options.serial, "a gadget has a function");
    Check(options.gadgets >= 1 && options.gadgets <= 32, "1 to 32 gadgets");
    const auto fits = [](const std::string& text) { return text.size() <= vp::kLongestUsbString; };
    Check(fits(options.identity.manufacturer) && fits(options.identity.product) &&
              fits(options.identity.serial),
          "the strings fit a string descriptor");

    std::set<std::string> serials, names;
    for (int index = 0; index < options.gadgets; ++index) {
        const vp::GadgetOptions gadget = vp::OptionsOfGadget(options, index);
        Check(serials.insert(gadget.identity.serial).second, "a serial number of each one's own");
        Check(names.insert(gadget.name).second, "a gadget name of each one's own");
        Check(gadget.identity.serial.size() <= options.identity.serial.size() + 3,
              "a counted serial number grows by a few characters at most");
    }
    return 0;
}
