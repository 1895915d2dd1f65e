/*
 * One line of text becomes a ControlCommand here: the line is split at its first space, the first
 * word picks the branch, and the rest is checked as that word's value. The returned string is the
 * error text, and empty means success.
 */
#include "zarvo/vp/control_command.h"

#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/model_options.h"

namespace zarvo::vp {

std::string ParseControlCommand(std::string_view line, ControlCommand& command) {
    const auto space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    using Kind = ControlCommand::Kind;
    // Filled first and moved into command only at the end, so a refused line leaves the caller's
    // command as it was.
    ControlCommand read;
    if (word == "paper") {
        const auto paper = ParsePaperState(value);
        if (!paper) {
            return "paper takes ready, out or jam";
        }
        read.kind = Kind::Paper;
        read.paper = *paper;
    } else if (word == "hold") {
        if (value != "on" && value != "off") {
            return "hold takes on or off";
        }
        read.kind = Kind::Hold;
        read.holding = value == "on";
    } else if (word == "line") {
        const auto settings = LineSettings::Parse(value);
        if (!settings) {
            return "line takes B,P,BITS, e.g. \"line 19200,O,7\"";
        }
        read.kind = Kind::Line;
        read.line = *settings;
    } else if (word == "send") {
        auto bytes = ParseHexBytes(value);
        if (!bytes || bytes->empty()) {
            return "send takes hex bytes, e.g. \"send 06414243\"";
        }
        read.kind = Kind::Send;
        read.bytes = std::move(*bytes);
    } else if ((word == "unplug" || word == "plug") && value.empty()) {
        // These two words take no value: "plug now" falls through to the unknown-command error.
        read.kind = word == "plug" ? Kind::Plug : Kind::Unplug;
    } else {
        return "unknown control command \"" + std::string(line) + "\" (" + kControlCommandList +
               ")";
    }
    command = std::move(read);
    return {};
}

} // namespace zarvo::vp
