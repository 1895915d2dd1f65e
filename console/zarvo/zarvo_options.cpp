/*
 * Holds zarvo's command-line vocabulary: the option tables, the subcommand list and the help text
 * built from them, plus the checks that turn option values into milliseconds or line settings.
 * Describe joins an option table with the shared notes and environment text; the results sit in
 * one table, built on the first lookup and searched by name. The description of zarvo itself is
 * built apart, from the subcommand list. The two parsers report a refusal by returning nullopt and
 * filling the caller's problem text; they print nothing and leave the exit status to the caller.
 */
#include "zarvo_options.h"

#include "zarvo/common/port_options.h"

#include <charconv>
#include <vector>

namespace zarvo::cli {

namespace {

// Each option is defined once and copied into the tables of the subcommands that take it, so its
// wording is the same in each --help. The second field names the option's value; nullptr marks a
// bare switch such as --json.
constexpr OptionSpec kJson{"json", nullptr, "say the result in JSON"};
constexpr OptionSpec kTimeout{"timeout", "MS", "wait at most MS milliseconds for the reply"};
constexpr OptionSpec kLine{"line", "B,P,BITS[,STOP]",
                           "a serial port's line settings (default 9600,N,8), or auto to find them"};
constexpr OptionSpec kText{"text", "TEXT", "send TEXT (in Windows-1252, as the windows send it)"};
constexpr OptionSpec kByte{"byte", "N", "send the byte N (its low 8 bits; 0 sends nothing)"};
constexpr OptionSpec kTicket{"ticket", nullptr, "send the built-in test ticket"};
constexpr OptionSpec kFile{"file", "FILE", "send FILE as it is"};
constexpr OptionSpec kStdin{"stdin", nullptr, "send what standard input holds"};
constexpr OptionSpec kCopies{"copies", "N", "send it N times (default 1)"};
constexpr OptionSpec kInterval{"interval", "MS", "ask every MS milliseconds (default 5000)"};
constexpr OptionSpec kTextfile{"textfile", "FILE",
                               "write the node exporter's textfile FILE after every round"};

// A subcommand's table lists the options it takes. find-line has no --line because those settings
// are its result.
const OptionSpec kStatusOptions[] = {kPortOption, kLine, kJson, kTimeout};
const OptionSpec kSendOptions[] = {kPortOption, kLine, kText, kByte, kTicket, kFile, kStdin, kCopies};
const OptionSpec kReadOptions[] = {kPortOption, kLine, kJson, kTimeout};
const OptionSpec kFindLineOptions[] = {kPortOption, kJson};
const OptionSpec kDoctorOptions[] = {kPortOption, kLine, kTimeout};
const OptionSpec kListOptions[] = {kPortOption, kJson};
const OptionSpec kWatchOptions[] = {kPortOption, kLine, kJson, kTimeout, kInterval, kTextfile};

// The order here is the order of the --help list and of the names in a refusal. A new name also
// needs an entry in Descriptions() and a runner in RunZarvo's table, since nothing ties the three
// together at compile time.
const Subcommand kSubcommandTable[] = {
    {"list", "every printer the kit can reach"},
    {"status", "the printer's state, in the exit status too (0 ready .. 3 unreachable)"},
    {"send", "send text, a byte, the test ticket, a file or standard input"},
    {"read", "read one reply and show each byte's meaning"},
    {"find-line", "find a serial printer's line settings"},
    {"doctor", "the checks a technician makes, each with its fix"},
    {"watch", "keep asking, and say every change of state"},
};

const std::string kPrinterNotes =
    "PRINTER: COM1..COM3 or LPT1..LPT4 (mapped as the other tools map them), a device path\n"
    "(/dev/ttyUSB0, /dev/usb/lp0), usb (the first Zarvo USB printer) or usb:SERIAL.\n";

const std::string kEnvironment =
    "  ZARVO_COM1..ZARVO_COM3  the device of a serial port, e.g. /dev/ttyUSB0\n"
    "  ZARVO_LPT1..ZARVO_LPT4  the device of a parallel port, e.g. /dev/usb/lp0\n"
    "  ZARVO_USB_VENDOR        the printers' USB vendor id in hex, or any (default: Zarvo's)\n"
    "  ZARVO_DEBUG=1           trace every port and USB call on standard error\n"
    "  XDG_CONFIG_HOME         the folder of the user's ports.conf (default ~/.config)\n"
    "  LD_LIBRARY_PATH         folders searched first for the USB library\n";

// Fills the fields the subcommands share. minOperands is set to 1 here, so a subcommand that runs
// without a printer has to lower it afterwards. refusalStatus is 3 for status and doctor, where 2
// already reports a printer's trouble, and 2 for the others.
ProgramDescription Describe(const char* program, const char* summary,
                            std::span<const OptionSpec> options, const char* operands,
                            int maxOperands, int refusalStatus, std::string notes) {
    ProgramDescription description{program, summary, options, kEnvironment, kPortFiles};
    // The precedence text is joined on directly, so a caller's notes should end with a newline.
    description.notes = std::move(notes) + kPortPrecedence;
    description.operands = operands;
    description.minOperands = 1;
    description.maxOperands = maxOperands;
    description.refusalStatus = refusalStatus;
    return description;
}

struct Described {
    const char* name;
    ProgramDescription description;
};

// Built once, on the first call, and const from then on, so pointers to its elements stay valid
// while the program runs. It copies kPrinterNotes and kEnvironment, which are constructed at
// start-up, so it must not be called from another file's static initialiser.
const std::vector<Described>& Descriptions() {
    static const std::vector<Described> all = [] {
        std::vector<Described> table;
        table.push_back({"status", Describe("zarvo status", "Say the printer's state in one line.",
                                            kStatusOptions, "PRINTER", 1, 3,
                                            kPrinterNotes +
                                                "Exit status: 0 ready; 1 busy, ribbon-low or "
                                                "in-use; 2 out-of-paper, jammed,\nribbon-out, "
                                                "fault or no-answer; 3 unreachable or a wrong "
                                                "command line.\n")});
        table.push_back({"send", Describe("zarvo send", "Send bytes to the printer.", kSendOptions,
                                          "PRINTER", 1, 2,
                                          kPrinterNotes + "Exactly one of --text, --byte, "
                                                          "--ticket, --file, --stdin.\nExit "
                                                          "status 0 when every byte was taken, "
                                                          "else 1.\n")});
        table.push_back({"read", Describe("zarvo read", "Read one reply from the printer.",
                                          kReadOptions, "PRINTER", 1, 2,
                                          kPrinterNotes +
                                              "Exit status 0 when bytes came, 1 when none.\n")});
        table.push_back({"find-line",
                         Describe("zarvo find-line", "Find a serial printer's line settings.",
                                  kFindLineOptions, "PRINTER", 1, 2,
                                  kPrinterNotes + "Prints the settings found as B,P,BITS; exit "
                                                  "status 0 when found, 1 when no trial\nwas "
                                                  "answered.\n")});
        table.push_back({"doctor", Describe("zarvo doctor",
                                            "Check what a printer needs, each step with its fix.",
                                            kDoctorOptions, "PRINTER", 1, 3,
                                            kPrinterNotes + "Exit status as zarvo status.\n")});
        ProgramDescription list = Describe("zarvo list", "List every printer the kit can reach.",
                                           kListOptions, nullptr, 0, 2, "");
        // Describe has set the minimum to 1; with a maximum of 0 no operand count could meet both,
        // so it is lowered before the copy goes into the table.
        list.minOperands = 0;
        table.push_back({"list", list});
        table.push_back({"watch", Describe("zarvo watch",
                                           "Keep asking printers and say every change of state.",
                                           kWatchOptions, "PRINTER...", -1, 2,
                                           kPrinterNotes + "Ends with status 0 on SIGINT or "
                                                           "SIGTERM.\n")});
        return table;
    }();
    return all;
}

} // namespace

const std::span<const Subcommand> kSubcommands{kSubcommandTable};

// Whole names are compared, case included, so "Status" or "stat" gives nullptr. The pointer refers
// into the static table and is not the caller's to free.
const ProgramDescription* DescriptionOf(std::string_view subcommand) {
    for (const Described& each : Descriptions()) {
        if (subcommand == each.name) {
            return &each.description;
        }
    }
    return nullptr;
}

const ProgramDescription& ZarvoDescription() {
    static const ProgramDescription description = [] {
        std::string notes = "Subcommands (zarvo SUBCOMMAND --help for each):\n";
        for (const Subcommand& each : kSubcommandTable) {
            std::string name = each.name;
            // Pads the name to 11 columns so the summaries line up: find-line, the longest at 9
            // characters, gets two spaces and list gets seven. resize also cuts, so a name longer
            // than 11 would lose its end.
            name.resize(11, ' ');
            notes += "  " + name + each.summary + "\n";
        }
        // Filled here rather than through Describe, so it carries no option table or port
        // precedence text and keeps ProgramDescription's own defaults for the operand counts and
        // the refusal status.
        ProgramDescription zarvo{"zarvo", "One command for scripts, health checks and fleets of "
                                          "Zarvo printers.",
                                 {}, kEnvironment, kPortFiles};
        zarvo.notes = notes + "\n" + kPrinterNotes;
        zarvo.operands = "SUBCOMMAND [ARGS...]";
        return zarvo;
    }();
    return description;
}

// Both bounds are inclusive. On success problem is left as it was; on failure its text is
// replaced. With bounds 1 and 1000, "0" for timeout gives "option '--timeout' takes a whole number
// from 1 to 1000, not '0'".
std::optional<std::chrono::milliseconds> ParseMilliseconds(std::string_view option,
                                                           std::string_view text, long lowest,
                                                           long highest, std::string& problem) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check is what refuses
    // "5s". On overflow it reports an error and leaves value at 0, which may lie within the
    // bounds, so the error must be tested as well.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        problem = "option '--" + std::string(option) + "' takes a whole number from " +
                  std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" +
                  std::string(text) + "'";
        return std::nullopt;
    }
    return std::chrono::milliseconds(value);
}

std::optional<LineChoice> ParseLineOption(const CommandLine& commandLine, std::string& problem) {
    LineChoice choice;
    const std::vector<std::string> given = commandLine.Values("line");
    // nullopt is kept for a refused value: without --line the caller gets the default settings,
    // with automatic false.
    if (given.empty()) {
        return choice;
    }
    if (given.back() == "auto") {
        choice.automatic = true;
        return choice;
    }
    const std::optional<LineSettings> settings = LineSettings::Parse(given.back());
    if (!settings) {
        problem = "option '--line' takes B,P,BITS[,STOP] (9600,N,8; parity N, E or O; 7 or 8 "
                  "bits; 1 or 2 stop bits) or auto, not '" +
                  given.back() + "'";
        return std::nullopt;
    }
    choice.settings = *settings;
    return choice;
}

} // namespace zarvo::cli
