// shown_text.h - a string from outside (a device's USB strings, a by-id name, a line of a
// port map, a path) as the kit shows it on a terminal or in a log: every control character
// escaped, so that an escape sequence in it is seen, never obeyed.
//
//   ShownText(text)  the text with each C0 control (bytes 0x00..0x1f), DEL (0x7f) and C1
//                    control (U+0080..U+009F in UTF-8, or 0x80..0xff outside valid UTF-8)
//                    as \xHH, and a backslash as \\, so the escaped form reads back alone;
//                    valid UTF-8 and every other byte as they are. Text without any of
//                    these comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::text {

std::string ShownText(std::string_view text);

} // namespace zarvo::text
