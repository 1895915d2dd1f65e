// reply_lines.h - the character and hexadecimal lines of a console tool's reply listing.
#pragma once

#include "zarvo/common/io_buffer.h"

#include <cstddef>
#include <cstdio>

namespace zarvo {

// Prints "\n\nCharacter Response   = " with bytes first..end-1 of the buffer (0x20..0x7E as
// themselves, any other byte as a blank), then "\n\nHexadecimal Response = " with each byte
// as "%x " (lower-case, no leading zero), then " \n"; on standard output unless told.
void PrintReplyLines(const IoBuffer& buffer, std::size_t first, std::size_t end,
                     std::FILE* to = stdout);

} // namespace zarvo
