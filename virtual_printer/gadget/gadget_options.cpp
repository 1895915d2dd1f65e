#include "gadget_options.h"

#include "usb_identity_defaults.h"
#include "zarvo/usb/vendor_filter.h"
#include "zarvo/vp/byte_text.h"

#include <cstdlib>
#include <getopt.h>
#include <string_view>

namespace zarvo::vp {
namespace {

enum OptionId {
    kUdc = 256,
    kName,
    kVendor,
    kProductId,
    kManufacturer,
    kProductName,
    kSerialNumber,
    kPrinter,
    kSerial,
    kReply,
    kDelay,
    kRecord,
    kControl,
    kLine,
    kPaper,
    kHelp,
};

struct OptionText {
    option spec;
    const char* value; // the value's name in the usage, or null
    const char* meaning;
};

// The one table: getopt_long's options and the usage text both come from it.
const OptionText kOptions[] = {
    {{"printer", no_argument, nullptr, kPrinter},
     nullptr,
     "the kernel's printer function: the host sees a USB printer (usblp, usbfs)"},
    {{"serial", no_argument, nullptr, kSerial},
     nullptr,
     "a CDC-ACM serial function: the host sees a serial adapter (cdc_acm, /dev/ttyACM<N>)"},
    {{"udc", required_argument, nullptr, kUdc},
     "NAME",
     "the USB device controller (default: the first in /sys/class/udc)"},
    {{"name", required_argument, nullptr, kName},
     "NAME",
     "the gadget's name under usb_gadget/ in configfs (default zarvo-<pid>)"},
    {{"vendor", required_argument, nullptr, kVendor}, "HEX", "vendor id (default 0xf5a0)"},
    {{"product", required_argument, nullptr, kProductId}, "HEX", "product id (default 0x0101)"},
    {{"manufacturer", required_argument, nullptr, kManufacturer},
     "TEXT",
     "manufacturer string (default \"Zarvo Systems\")"},
    {{"product-name", required_argument, nullptr, kProductName},
     "TEXT",
     "product string (default \"Virtual ticket printer\")"},
    {{"serial-number", required_argument, nullptr, kSerialNumber},
     "TEXT",
     "serial-number string (default ZV00123401)"},
    {{"reply", required_argument, nullptr, kReply},
     "TAG=HEX",
     "answer the complete tag TAG with these bytes (repeatable; empty HEX: silence)"},
    {{"delay", required_argument, nullptr, kDelay}, "MS", "answers go out MS ms late"},
    {{"record", required_argument, nullptr, kRecord},
     "FILE",
     "write every byte received to FILE as it arrives"},
    {{"line", required_argument, nullptr, kLine},
     "B,P,BITS",
     "line settings of the serial function's printer (default 9600,N,8)"},
    {{"paper", required_argument, nullptr, kPaper}, "STATE", "ready, out or jam (default ready)"},
    {{"control", required_argument, nullptr, kControl},
     "FIFO",
     "make FIFO and take commands from it, one a line (below)"},
    {{"help", no_argument, nullptr, kHelp}, nullptr, "this text"},
};

bool ParseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

std::optional<PaperState> ParsePaper(std::string_view text) {
    if (text == "ready") {
        return PaperState::Ready;
    }
    if (text == "out") {
        return PaperState::OutOfPaper;
    }
    if (text == "jam") {
        return PaperState::Jammed;
    }
    return std::nullopt;
}

} // namespace

std::string GadgetUsage() {
    std::string text =
        "usage: zarvo-virtual-printer gadget (--printer | --serial)... [OPTIONS] "
        "[-- PROGRAM ARGS...]\n"
        "Plays a Zarvo printer as a USB device of this machine's device controller.\n";
    for (const OptionText& entry : kOptions) {
        std::string left = std::string("  --") + entry.spec.name;
        if (entry.value != nullptr) {
            left += std::string(" ") + entry.value;
        }
        left.resize(std::max<std::size_t>(left.size() + 1, 24), ' ');
        text += left + entry.meaning + "\n";
    }
    text += "Control commands: paper ready|out|jam, hold on|off, line B,P,BITS, send HEX "
            "(bytes\nsent unasked), unplug, plug.\n"
            "Without PROGRAM it serves until interrupted (Ctrl-C or SIGTERM).\n";
    return text;
}

std::optional<GadgetOptions> ParseGadgetOptions(int argc, char** argv, std::string& error) {
    std::vector<option> table;
    for (const OptionText& entry : kOptions) {
        table.push_back(entry.spec);
    }
    table.push_back({nullptr, 0, nullptr, 0});

    GadgetOptions options;
    options.identity.vendorId = usb::kZarvoVendorId;
    options.identity.productId = kDefaultProductId;
    options.identity.serial = DefaultSerial(0);
    ::optind = 0; // a fresh scan, also when called again
    ::opterr = 0;
    int id;
    // "+": stop at the first word that is no option, so PROGRAM keeps its own options;
    // ":": a missing value is told apart from an unknown option.
    while ((id = ::getopt_long(argc, argv, "+:", table.data(), nullptr)) != -1) {
        const std::string value = ::optarg != nullptr ? ::optarg : "";
        long number = 0;
        switch (id) {
        case kPrinter:
            options.printer = true;
            break;
        case kSerial:
            options.serial = true;
            break;
        case kUdc:
            options.udc = value;
            break;
        case kName:
            options.name = value;
            break;
        case kVendor:
        case kProductId: {
            const auto parsed = ParseHex16(value);
            if (!parsed) {
                error = std::string(id == kVendor ? "--vendor" : "--product") +
                        " takes a hexadecimal number 0..ffff, not " + value;
                return std::nullopt;
            }
            (id == kVendor ? options.identity.vendorId : options.identity.productId) = *parsed;
            break;
        }
        case kManufacturer:
            options.identity.manufacturer = value;
            break;
        case kProductName:
            options.identity.product = value;
            break;
        case kSerialNumber:
            options.identity.serial = value;
            break;
        case kReply: {
            const auto equals = value.rfind('=');
            const auto bytes = equals == std::string::npos || equals == 0
                                   ? std::nullopt
                                   : ParseHexBytes(std::string_view(value).substr(equals + 1));
            if (!bytes) {
                error = "bad --reply " + value + " (TAG=HEX, e.g. \"<S1>=11\")";
                return std::nullopt;
            }
            options.replies.emplace_back(value.substr(0, equals), *bytes);
            break;
        }
        case kDelay:
            if (!ParseNumber(value.c_str(), 0, 600000, number)) {
                error = "--delay takes milliseconds 0..600000, not " + value;
                return std::nullopt;
            }
            options.delayMs = static_cast<int>(number);
            break;
        case kRecord:
            options.recordPath = value;
            break;
        case kControl:
            options.controlPath = value;
            break;
        case kLine: {
            const auto line = LineSettings::Parse(value);
            if (!line) {
                error = "bad --line " + value + " (e.g. 19200,O,7)";
                return std::nullopt;
            }
            options.line = *line;
            break;
        }
        case kPaper: {
            const auto paper = ParsePaper(value);
            if (!paper) {
                error = "--paper takes ready, out or jam, not " + value;
                return std::nullopt;
            }
            options.paper = *paper;
            break;
        }
        case kHelp:
            options.help = true;
            return options;
        case ':':
            error = std::string(argv[::optind - 1]) + " needs a value";
            return std::nullopt;
        default:
            error = std::string("unknown option ") + argv[::optind - 1];
            return std::nullopt;
        }
    }
    if (::optind < argc) {
        if (std::string_view(argv[::optind - 1]) != "--") {
            error = std::string("unexpected ") + argv[::optind] + " (a program comes after --)";
            return std::nullopt;
        }
        options.program.assign(argv + ::optind, argv + argc);
    }
    if (!options.printer && !options.serial) {
        error = "give --printer, --serial or both";
        return std::nullopt;
    }
    return options;
}

} // namespace zarvo::vp
