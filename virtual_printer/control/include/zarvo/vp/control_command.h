// control_command.h - the commands a face takes from its control FIFO, one a line, read the
// same by every face that has one:
//   paper ready|out|jam   the paper state (the status the printer reports)
//   hold on|off           the printer takes no bytes (the host's writes wait) / takes them again
//   line B,P,BITS         the line settings the printer runs at
//   send HEX              bytes the printer sends unasked
//   unplug                the printer goes away, as a pulled cable takes it
//   plug                  it comes back
//
//   ParseControlCommand(line, command)
//       the command of one line (without its end) into command; returns what is wrong with
//       it, or an empty text
//   kControlCommandList   "paper ready|out|jam, hold on|off, ..." for --help and messages
#pragma once

#include "zarvo/line/line_settings.h"
#include "zarvo/vp/printer_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::vp {

struct ControlCommand {
    enum class Kind { Paper, Hold, Line, Send, Unplug, Plug };
    Kind kind = Kind::Plug;
    PaperState paper = PaperState::Ready; // Paper
    bool holding = false;                 // Hold
    LineSettings line;                    // Line
    std::vector<std::uint8_t> bytes;      // Send
};

inline constexpr const char* kControlCommandList =
    "paper ready|out|jam, hold on|off, line B,P,BITS, send HEX, unplug, plug";

[[nodiscard]] std::string ParseControlCommand(std::string_view line, ControlCommand& command);

} // namespace zarvo::vp
