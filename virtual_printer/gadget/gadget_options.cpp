#include "gadget_options.h"

#include "zarvo/usb/vendor_filter.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/control_fifo.h"
#include "zarvo/vp/replay_script.h"
#include "zarvo/vp/usb_identity_defaults.h"

#include <string_view>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr OptionSpec kPrinterOption{"printer", nullptr,
                                    "the kernel's printer function: the host sees a USB printer"};
constexpr OptionSpec kSerialOption{
    "serial", nullptr, "a CDC-ACM serial function: the host sees a serial adapter (ttyACM)"};
constexpr OptionSpec kUdcOption{"udc", "NAME",
                                "the USB device controller (default: the first in /sys/class/udc)"};
constexpr OptionSpec kNameOption{
    "name", "NAME", "the gadget's name under usb_gadget/ in configfs (default zarvo-<pid>)"};
constexpr OptionSpec kVendorOption{"vendor", "HEX", "vendor id (default 0xf5a0)"};
constexpr OptionSpec kProductOption{"product", "HEX", "product id (default 0x0101)"};
constexpr OptionSpec kManufacturerOption{"manufacturer", "TEXT",
                                         "manufacturer string (default \"Zarvo Systems\")"};
constexpr OptionSpec kProductNameOption{"product-name", "TEXT",
                                        "product string (default \"Virtual ticket printer\")"};
constexpr OptionSpec kSerialNumberOption{"serial-number", "TEXT",
                                         "serial-number string (default ZV00123401)"};
constexpr OptionSpec kGadgetsOption{
    "gadgets", "N",
    "play N printers alike, each a gadget on a device controller of its own (below)"};
constexpr OptionSpec kUserOption{
    "user", "NAME", "run PROGRAM as NAME (default: the user who called sudo, else this one)"};
constexpr int kMostGadgets = 32; // the controllers dummy_hcd num=N gives at most

// The one table: the options read below and the help both come from it.
constexpr OptionSpec kOptions[] = {
    kPrinterOption, kSerialOption,       kUdcOption,         kNameOption,         kVendorOption,
    kProductOption, kManufacturerOption, kProductNameOption, kSerialNumberOption, kReplyOption,
    kDelayOption,   kRecordOption,       kLineOption,        kPaperOption,        kControlOption,
    kGadgetsOption, kUserOption,         kReplayOption,
};

} // namespace

const ProgramDescription kGadgetFace{
    "zarvo-virtual-printer gadget",
    "Plays a Zarvo printer as a USB device of this machine's device controller; give\n"
    "--printer, --serial or both.",
    kOptions,
    "",
    "",
    "Control commands: paper ready|out|jam, hold on|off, line B,P,BITS, send HEX (bytes\n"
    "sent unasked), unplug, plug.\n"
    "Without PROGRAM it serves until interrupted (Ctrl-C, SIGTERM or SIGHUP).\n"
    "PROGRAM runs as --user NAME or, under sudo, as the user who called it (SUDO_UID,\n"
    "SUDO_GID), with that user's groups, HOME, USER, LOGNAME and SHELL; else as this one.\n"
    "With --gadgets N, printer 2..N is gadget NAME-2.. on the controllers after the first's,\n"
    "with the serial number counted on, and FIFO.2.., FILE.2.. of its own.\n",
    "[-- PROGRAM ARGS...]"};

std::string ReadGadgetOptions(const CommandLine& given, GadgetOptions& options) {
    if (std::string why = ReadModelSettings(given, options); !why.empty()) {
        return why;
    }
    options.identity.vendorId = usb::kZarvoVendorId;
    options.identity.productId = kDefaultProductId;
    options.identity.serial = DefaultSerial(0);
    std::string userName;
    for (const GivenOption& option : given.options) {
        const std::string_view name = option.name;
        const std::string& value = option.value;
        if (name == kPrinterOption.name) {
            options.printer = true;
        } else if (name == kSerialOption.name) {
            options.serial = true;
        } else if (name == kUdcOption.name) {
            options.udc = value;
        } else if (name == kNameOption.name) {
            options.name = value;
        } else if (name == kVendorOption.name || name == kProductOption.name) {
            const auto number = ParseHex16(value);
            if (!number) {
                return "--" + option.name + " takes a hexadecimal number 0..ffff, not " + value;
            }
            (name == kVendorOption.name ? options.identity.vendorId : options.identity.productId) =
                *number;
        } else if (name == kManufacturerOption.name || name == kProductNameOption.name ||
                   name == kSerialNumberOption.name) {
            if (std::string problem = UsbStringProblem(option.name, value); !problem.empty()) {
                return problem;
            }
            (name == kManufacturerOption.name  ? options.identity.manufacturer
             : name == kProductNameOption.name ? options.identity.product
                                               : options.identity.serial) = value;
        } else if (name == kControlOption.name) {
            options.controlPath = value;
        } else if (name == kUserOption.name) {
            userName = value;
        } else if (name == kReplayOption.name) {
            options.replayPath = value;
        } else if (name == kGadgetsOption.name) {
            const auto count = ParseDecimal(value, 1, kMostGadgets);
            if (!count) {
                return "--gadgets takes a number 1.." + std::to_string(kMostGadgets) + ", not " +
                       value;
            }
            options.gadgets = *count;
        }
    }
    if (!options.printer && !options.serial) {
        return "give --printer, --serial or both";
    }
    options.program = given.program.value_or(std::vector<std::string>{});
    return ChooseProgramUser(userName, options.programUser);
}

// Works on a copy, so the same options can be passed again for the next index. With the name "z",
// the serial ZV00123401 and the FIFO "/run/c", index 1 gives "z-2", ZV00123402 and "/run/c.2".
GadgetOptions OptionsOfGadget(const GadgetOptions& options, int index) {
    GadgetOptions one = options;
    // The default is filled in before the suffix is added, so the printers of one process share a
    // stem: with pid 4242, zarvo-4242 and then zarvo-4242-2.
    if (one.name.empty()) {
        one.name = "zarvo-" + std::to_string(::getpid());
    }
    if (index > 0) {
        const std::string number = std::to_string(index + 1);
        one.name += "-" + number;
        one.identity.serial = CountedSerial(options.identity.serial, index);
        // An empty path means that no FIFO was asked for; a suffix would turn it into the file
        // name ".2".
        if (!one.controlPath.empty()) {
            one.controlPath += "." + number;
        }
        if (!one.recordPath.empty()) {
            one.recordPath += "." + number;
        }
    }
    return one;
}

// Splits the serial after its last non-digit. If it is made up of digits alone, find_last_not_of
// returns npos, and adding 1 wraps to 0, so the whole text is counted.
std::string CountedSerial(const std::string& serial, int by) {
    const std::size_t digits = serial.find_last_not_of("0123456789") + 1;
    // Nothing to count on: "ABC" with by = 1 becomes "ABC-2", in step with the gadget name's
    // suffix.
    if (digits == serial.size()) {
        return serial + "-" + std::to_string(by + 1);
    }
    std::string counted = serial.substr(digits);
    // Add by to the decimal digits from the right, keeping their width unless it overflows.
    int carry = by;
    // carry starts as the whole of by, so it may exceed 9. For "08" and 15, 8 + 15 = 23 leaves 3
    // and carries 2, then 0 + 2 gives 2: "23".
    for (auto digit = counted.rbegin(); digit != counted.rend() && carry > 0; ++digit) {
        const int sum = (*digit - '0') + carry;
        *digit = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    // A carry left over goes in front and widens the number: "ZV99" counted on by 1 gives "ZV100".
    return serial.substr(0, digits) + (carry > 0 ? std::to_string(carry) : "") + counted;
}

} // namespace zarvo::vp
