#include "usb_face_options.h"

#include "usb_identity_defaults.h"
#include "zarvo/usb/vendor_filter.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace zarvo::vp {

const char kUsbFaceUsage[] =
    "usage: zarvo-virtual-printer usb [OPTIONS] -- PROGRAM [ARGS...]\n"
    "Runs PROGRAM with virtual Zarvo USB printers attached (umockdev).\n"
    "  --printers N     how many Zarvo printers, 0..200 (default 1)\n"
    "  --serial TEXT    serial-number string of the next printer (repeatable;\n"
    "                   default ZV00123401, ZV00123402, ...)\n"
    "  --product HEX    product id of the next printer (repeatable; the last one given\n"
    "                   holds for the rest; default 0x0101)\n"
    "  --vendor HEX     vendor id the Zarvo printers present (default 0xf5a0)\n"
    "  --other-printer  also attach a printer of another vendor (not a Zarvo one)\n"
    "  --paper STATE    ready, out or jam (default ready)\n";

namespace {

constexpr int kMostPrinters = 200;
constexpr std::uint16_t kOtherVendor = 0x0a5e;

} // namespace

std::optional<UsbFaceOptions> ParseUsbFaceOptions(int argc, char** argv, std::string* error) {
    UsbFaceOptions options;
    int printers = 1;
    std::vector<std::string> serials;
    std::vector<std::uint16_t> products;
    std::uint16_t vendor = usb::kZarvoVendorId;
    bool otherPrinter = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            options.program.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--other-printer") {
            otherPrinter = true;
            continue;
        }
        const bool takesValue = arg == "--printers" || arg == "--serial" || arg == "--product" ||
                                arg == "--vendor" || arg == "--paper";
        if (!takesValue) {
            *error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            *error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        if (arg == "--printers") {
            auto [end, failure] =
                std::from_chars(value.data(), value.data() + value.size(), printers);
            if (value.empty() || failure != std::errc{} || end != value.data() + value.size() ||
                printers < 0 || printers > kMostPrinters) {
                *error = "--printers takes a number from 0 to " + std::to_string(kMostPrinters);
                return std::nullopt;
            }
        } else if (arg == "--serial") {
            serials.emplace_back(value);
        } else if (arg == "--paper") {
            if (value == "ready") {
                options.paper = PaperState::Ready;
            } else if (value == "out") {
                options.paper = PaperState::OutOfPaper;
            } else if (value == "jam") {
                options.paper = PaperState::Jammed;
            } else {
                *error = "--paper takes ready, out or jam";
                return std::nullopt;
            }
        } else {
            const auto number = ParseHex16(value);
            if (!number) {
                *error = std::string(arg) + " takes a hexadecimal number 0..ffff";
                return std::nullopt;
            }
            (arg == "--vendor" ? vendor : products.emplace_back()) = *number;
        }
    }
    if (options.program.empty()) {
        *error = "no program given after --";
        return std::nullopt;
    }
    for (int i = 0; i < printers; ++i) {
        UsbIdentity identity;
        identity.vendorId = vendor;
        identity.productId = products.empty()
                                 ? kDefaultProductId
                                 : products[std::min<std::size_t>(i, products.size() - 1)];
        identity.serial = i < static_cast<int>(serials.size()) ? serials[i] : DefaultSerial(i);
        options.printers.push_back(identity);
    }
    if (otherPrinter) {
        UsbIdentity other;
        other.vendorId = kOtherVendor;
        other.productId = 0x0001;
        other.manufacturer = "Another printer maker";
        other.product = "Office printer";
        other.serial = "OTHER00099";
        options.printers.push_back(other);
    }
    return options;
}

} // namespace zarvo::vp
