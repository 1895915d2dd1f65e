#include "zarvo/common/reply_lines.h"

namespace zarvo {

void PrintReplyLines(const IoBuffer& buffer, std::size_t first, std::size_t end, std::FILE* to) {
    std::fputs("\n\nCharacter Response   = ", to);
    for (std::size_t i = first; i < end; ++i) {
        const std::uint8_t byte = buffer.bytes[i];
        std::fputc(byte >= 0x20 && byte <= 0x7E ? byte : ' ', to);
    }
    std::fputs("\n\nHexadecimal Response = ", to);
    for (std::size_t i = first; i < end; ++i) {
        std::fprintf(to, "%x ", static_cast<unsigned>(buffer.bytes[i]));
    }
    std::fputs(" \n", to);
}

} // namespace zarvo
