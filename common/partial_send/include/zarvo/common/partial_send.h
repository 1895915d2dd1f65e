// partial_send.h - the line that reports a file send the printer stopped taking part-way.
//
// Shared by the console tools (printed on standard output as "\n" + line + "\n") and the
// windowed testers (logged as one message).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo {

// "<what>: <sent> of <total> bytes sent; the printer took no more, so the rest was not sent."
// with both counts in decimal; no newline. `what` names the file as the caller showed it.
std::string PartialSendLine(std::string_view what, std::uint64_t sent, std::uint64_t total);

} // namespace zarvo
