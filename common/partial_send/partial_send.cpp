#include "zarvo/common/partial_send.h"

namespace zarvo {

std::string PartialSendLine(std::string_view what, std::uint64_t sent, std::uint64_t total) {
    std::string line(what);
    line += ": ";
    line += std::to_string(sent);
    line += " of ";
    line += std::to_string(total);
    line += " bytes sent; the printer took no more, so the rest was not sent.";
    return line;
}

} // namespace zarvo
