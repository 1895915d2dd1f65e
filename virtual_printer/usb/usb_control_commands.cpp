/*
 * Turns one text line into an action on one printer and a one-line answer. The line is split into
 * words and the printer number checked first, so the branches below can index the bus without
 * checking again. Plugging and unplugging go to the bus directly, while the other commands read or
 * change a printer's state under the bus's lock. Failures come back as text and leave the printer
 * as it was.
 */
#include "usb_control_commands.h"

#include "glib_handles.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/model_options.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace zarvo::vp {
namespace {

// g_strsplit_set yields an empty string between neighbouring separators; dropping these lets
// "paper  0   out" still count as three words.
std::vector<std::string> Words(const std::string& line) {
    const GTextList words(g_strsplit_set(line.c_str(), " \t", -1));
    std::vector<std::string> out;
    for (gchar** word = words.get(); *word != nullptr; ++word) {
        if (**word != '\0') {
            out.emplace_back(*word);
        }
    }
    return out;
}

} // namespace

std::string RunControlCommand(UsbBus& bus, const std::string& line) {
    const std::vector<std::string> args = Words(line);
    if (args.size() < 2) {
        return "error expected: COMMAND PRINTER [VALUE...]";
    }
    char* end = nullptr;
    // "2x" is refused because end stops at the x. A number too large for long comes back as
    // LONG_MAX and fails the range test. With two printers, only 0 and 1 pass.
    const long index = std::strtol(args[1].c_str(), &end, 10);
    if (*end != '\0' || index < 0 || index >= static_cast<long>(bus.Size())) {
        return "error no printer " + args[1];
    }
    const auto printer = static_cast<std::size_t>(index);
    const std::string& command = args[0];
    if (command == "unplug" && args.size() == 2) {
        bus.Unplug(printer);
        return "ok";
    }
    if (command == "plug" && args.size() == 2) {
        const std::string why = bus.Plug(printer);
        return why.empty() ? "ok" : "error " + why;
    }
    // Held until the answer is built, since umockdev's worker thread reaches the same state; this
    // also keeps the count and the bytes of "received" in step.
    std::lock_guard guard(bus.Lock());
    PrinterModel& model = bus.Printer(printer).Model();
    if (command == "paper" && args.size() == 3) {
        const auto paper = ParsePaperState(args[2]);
        if (!paper) {
            return "error paper is ready, out or jam";
        }
        model.paper = *paper;
        return "ok";
    }
    if (command == "hold" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
        bus.Device(printer).SetHolding(args[2] == "on");
        return "ok";
    }
    if (command == "driver" && args.size() == 2) {
        return std::string("ok ") + DriverName(bus.Printer(printer).Driver());
    }
    if (command == "received" && args.size() == 2) {
        return "ok " + std::to_string(model.Received().size()) + " " + HexText(model.Received());
    }
    if (command == "reply" && args.size() == 4) {
        auto bytes = ParseHexBytes(args[3]);
        if (!bytes) {
            return "error the reply is hexadecimal bytes";
        }
        model.SetReply(args[2], std::move(*bytes));
        return "ok";
    }
    // A known command with the wrong number of words ends here too, as does "hold" with a value
    // other than on or off.
    return "error unknown command: " + line;
}

} // namespace zarvo::vp
