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
    std::vector<std::string> words{"gadget"};
    const std::string_view rest = zarvo::fuzz::Text(data, size);
    for (std::size_t at = 0; at < rest.size() && words.size() < 64;) {
        const std::size_t end = std::min(rest.find('\0', at), rest.size());
        words.emplace_back(rest.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const zarvo::CommandLine given =
        zarvo::ParseCommandLine(static_cast<int>(words.size()), argv.data(), vp::kGadgetFace);
    if (given.exitStatus) {
        return 0;
    }
    vp::GadgetOptions options;
    if (!vp::ReadGadgetOptions(given, options).empty()) {
        return 0;
    }
    Check(options.printer || options.serial, "a gadget has a function");
    Check(options.gadgets >= 1 && options.gadgets <= 16, "1 to 16 gadgets");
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
