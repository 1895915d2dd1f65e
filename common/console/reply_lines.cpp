#include "zarvo/common/reply_lines.h"

#include <cstdio>

namespace zarvo {

void PrintReplyLines(const IoBuffer& buffer, std::size_t first, std::size_t end) {
    std::fputs("\n\nCharacter Response   = ", stdout);
    for (std::size_t i = first; i < end; ++i) {
        const std::uint8_t byte = buffer.bytes[i];
        std::putchar(byte >= 0x20 && byte <= 0x7E ? byte : ' ');
    }
    std::fputs("\n\nHexadecimal Response = ", stdout);
    for (std::size_t i = first; i < end; ++i) {
        std::printf("%x ", static_cast<unsigned>(buffer.bytes[i]));
    }
    std::fputs(" \n", stdout);
}

} // namespace zarvo
