/*
 * Turns the command line of the tap face into a TapOptions and holds the description behind its
 * parsing and --help. ReadTapOptions first collects the values and then checks how they go
 * together, because options may come in any order and a clash shows only when all are read. It
 * returns the first complaint as text, or an empty text when the options can be used.
 */
#include "tap_options.h"

namespace zarvo::vp {
namespace {

constexpr OptionSpec kDeviceOption{"device", "DEVICE",
                                   "the real serial device the printer is on (/dev/ttyUSB0)"};
constexpr OptionSpec kUsbOption{"usb", "SERIAL",
                                "watch the USB printer with this serial-number string "
                                "(usbmon)"};
constexpr OptionSpec kTranscriptOption{"transcript", "FILE",
                                       "write the transcript to FILE (default: standard output)"};
constexpr OptionSpec kJsonOption{"json", nullptr, "the transcript as one JSON object a line"};
constexpr OptionSpec kPcapOption{"pcap", "FILE",
                                 "USB: keep the raw capture in FILE, for Wireshark or tcpdump"};
constexpr OptionSpec kDeviceLineOption{
    "line", "B,P,BITS",
    "the device's settings until the program sets its own; parity and data bits stay "
    "(default 9600,N,8)"};

// An option needs its entry here and, unless ReadProgramPort takes care of it, a branch in
// ReadTapOptions: the loop there passes over names it does not know without a word.
constexpr OptionSpec kOptions[] = {
    kDeviceOption,     kUsbOption,  kAsOption,   kLinkOption,
    kTranscriptOption, kJsonOption, kPcapOption, kDeviceLineOption,
};

} // namespace

// The extern declaration in the header makes this const visible to the other files; without it the
// name would be private to this one.
const ProgramDescription kTapFace{
    "zarvo-virtual-printer tap",
    "Stands between a program and a real printer and writes down what they say to each other.",
    kOptions,
    "  ZARVO_COM1..ZARVO_COM3, ZARVO_LPT1..ZARVO_LPT4  set for PROGRAM to the tap's "
    "pseudo-terminal (--as)\n",
    "",
    "Serial (--device): the program gets a pseudo-terminal; every byte goes on to the device\n"
    "at once, both ways, and the baud, stop bits and RTS/CTS the program sets are carried over\n"
    "(a pseudo-terminal keeps no parity and data bits: the device keeps those of --line).\n"
    "USB (--usb): the printer's traffic is read through the kernel's usbmon, in nobody's way.\n"
    "The transcript has one line per burst (bytes split at gaps of 50 ms):\n"
    "  TIME > COUNT HEX \"TEXT\"              bytes to the printer\n"
    "  TIME < COUNT HEX \"TEXT\" MEANINGS     bytes from the printer, e.g. \"17 X-On\"\n"
    "  TIME = line B,P,BITS flow FLOW | status N STATE | serial-number \"TEXT\"\n"
    "With PROGRAM it ends when the program ends, with its exit status; without, at Ctrl-C or\n"
    "SIGTERM. docs/transcript.md describes the format.\n",
    "[-- PROGRAM ARGS...]"};

std::string ReadTapOptions(const CommandLine& given, TapOptions& options) {
    if (std::string why = ReadProgramPort(given, options); !why.empty()) {
        return why;
    }
    for (const GivenOption& option : given.options) {
        // As a string_view, the name is compared by its characters, not by a pointer. A repeated
        // option overwrites the earlier value, so the last one counts.
        const std::string_view name = option.name;
        if (name == kDeviceOption.name) {
            options.device = option.value;
        } else if (name == kUsbOption.name) {
            options.usbSerial = option.value;
        } else if (name == kTranscriptOption.name) {
            options.transcriptPath = option.value;
        } else if (name == kJsonOption.name) {
            options.json = true;
        } else if (name == kPcapOption.name) {
            options.pcapPath = option.value;
        } else if (name == kDeviceLineOption.name) {
            const auto line = LineSettings::Parse(option.value);
            // options.line is replaced only by a text that parses; without --line it keeps the
            // default of LineSettings.
            if (!line) {
                return "bad --line " + option.value + " (e.g. 19200,O,7)";
            }
            options.line = *line;
        }
    }
    // Equal means both or neither: with none given it is true == true, with both false == false,
    // and each is refused. Only one filled and one empty get past, so the checks below can take
    // either name as telling the kind of tap. An empty value counts as not given.
    if (options.device.empty() == options.usbSerial.empty()) {
        return "give --device DEVICE (serial) or --usb SERIAL, one of them";
    }
    // Asks whether the options were given at all, whatever their values. A USB tap makes no
    // pseudo-terminal, so there is nothing for a port name or a link to point to.
    if (!options.usbSerial.empty() && (given.Has(kAsOption.name) || given.Has(kLinkOption.name))) {
        return "--as and --link are for a serial device; a USB printer is watched where it is";
    }
    if (!options.device.empty() && !options.pcapPath.empty()) {
        return "--pcap is for --usb; a serial tap writes its transcript only";
    }
    // Read last, so a complaint about the tap's own options comes before one about the program.
    return ReadProgram(given, options.program);
}

} // namespace zarvo::vp
