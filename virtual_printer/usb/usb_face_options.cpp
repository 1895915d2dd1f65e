/*
 * Defines the command line of the USB face and turns a parsed one into the list of printers to
 * attach and the program to run. ReadUsbFaceOptions first collects the repeatable values in the
 * order given, then builds one identity per printer by position. It returns a message at the first
 * problem, and options may by then be partly filled, so a caller should use them only after an
 * empty result.
 */
#include "usb_face_options.h"

#include "zarvo/usb/vendor_filter.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/replay_script.h"
#include "zarvo/vp/usb_identity_defaults.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace zarvo::vp {
namespace {

// Limits --printers alone; the other vendor's printer comes on top. With 200 Zarvo printers it is
// number 200, which the bus places on bus 1 + 200 / 120 = 2 as device 2 + 200 % 120 = 82.
constexpr int kMostPrinters = 200;
constexpr std::uint16_t kOtherVendor = 0x0a5e;

constexpr OptionSpec kPrintersOption{"printers", "N",
                                     "how many Zarvo printers, 0..200 (default 1)"};
constexpr OptionSpec kSerialOption{
    "serial", "TEXT", "serial number of the next printer (repeatable; default ZV00123401, ...)"};
constexpr OptionSpec kProductOption{
    "product", "HEX",
    "product id of the next printer (repeatable, the last for the rest; default 0x0101)"};
constexpr OptionSpec kVendorOption{"vendor", "HEX",
                                   "vendor id the Zarvo printers present (default 0xf5a0)"};
constexpr OptionSpec kOtherPrinterOption{"other-printer", nullptr,
                                         "also attach a printer of another vendor (not a Zarvo "
                                         "one)"};

constexpr OptionSpec kOptions[] = {
    kPrintersOption,     kSerialOption, kProductOption, kVendorOption,
    kOtherPrinterOption, kPaperOption,  kReplayOption,
};

// A fixed identity, untouched by --vendor, --product and --serial.
UsbIdentity OtherVendorsPrinter() {
    UsbIdentity other;
    other.vendorId = kOtherVendor;
    other.productId = 0x0001;
    other.manufacturer = "Another printer maker";
    other.product = "Office printer";
    other.serial = "OTHER00099";
    return other;
}

} // namespace

// Shared by the parser, which accepts the options in kOptions, and by the refusal of a bad command
// line, so a new option has to be added to that table as well as to the loop below.
const ProgramDescription kUsbFace{
    "zarvo-virtual-printer usb",
    "Runs PROGRAM with virtual Zarvo USB printers attached (umockdev).",
    kOptions,
    "  ZARVO_VIRTUAL_USB_CONTROL  set for PROGRAM: the control socket, one command a line\n",
    "",
    "Control commands: unplug N, plug N, paper N ready|out|jam, hold N on|off, driver N,\n"
    "received N, reply N TAG HEX (N: the printer, from 0).\n",
    "-- PROGRAM [ARGS...]"};

std::string ReadUsbFaceOptions(const CommandLine& given, UsbFaceOptions& options) {
    if (std::string why = ReadModelSettings(given, options); !why.empty()) {
        return why;
    }
    int printers = 1;
    std::vector<std::string> serials;
    std::vector<std::uint16_t> products;
    std::uint16_t vendor = usb::kZarvoVendorId;
    // Order matters: the first --serial belongs to printer 0, the second to printer 1, wherever
    // they stand among the other options.
    for (const GivenOption& option : given.options) {
        const std::string_view name = option.name;
        if (name == kPrintersOption.name) {
            const auto count = ParseDecimal(option.value, 0, kMostPrinters);
            if (!count) {
                return "--printers takes a number from 0 to " + std::to_string(kMostPrinters) +
                       ", not " + option.value;
            }
            printers = *count;
        } else if (name == kSerialOption.name) {
            if (std::string problem = UsbStringProblem(option.name, option.value);
                !problem.empty()) {
                return problem;
            }
            serials.push_back(option.value);
        } else if (name == kProductOption.name || name == kVendorOption.name) {
            // Both options share this check. The conditional below evaluates only the chosen side,
            // so --vendor overwrites the single vendor id, the last one winning, while --product
            // appends an entry.
            const auto number = ParseHex16(option.value);
            if (!number) {
                return "--" + option.name + " takes a hexadecimal number 0..ffff, not " +
                       option.value;
            }
            (name == kVendorOption.name ? vendor : products.emplace_back()) = *number;
        }
    }
    if (!given.program || given.program->empty()) {
        return "no program given after --";
    }
    options.program = *given.program;
    for (int i = 0; i < printers; ++i) {
        UsbIdentity identity;
        identity.vendorId = vendor;
        // The index is capped at the last entry: with three printers and two product ids, printers
        // 0, 1 and 2 take entries 0, 1 and 1. The empty case must be tested first, as size() - 1
        // would wrap around.
        identity.productId = products.empty()
                                 ? kDefaultProductId
                                 : products[std::min<std::size_t>(i, products.size() - 1)];
        // Unlike product ids, serials are not repeated: printers past the last one given get a
        // default made from their own number, and surplus serials go unused.
        identity.serial = i < static_cast<int>(serials.size()) ? serials[i] : DefaultSerial(i);
        options.printers.push_back(identity);
    }
    // The last --replay wins; without one, replayPath keeps its value.
    for (const std::string& path : given.Values(kReplayOption.name)) {
        options.replayPath = path;
    }
    // Appended last so that the Zarvo printers keep the numbers 0 to N-1 in control commands. With
    // --printers 0 it is the only printer, number 0.
    if (given.Has(kOtherPrinterOption.name)) {
        options.printers.push_back(OtherVendorsPrinter());
    }
    return {};
}

} // namespace zarvo::vp
