// iso_time.h - a moment as the kit's reports and logs write it: ISO 8601 local time with
// milliseconds and the offset from UTC, "2026-12-21T21:16:39.123+01:00".
#pragma once

#include <chrono>
#include <string>

namespace zarvo {

std::string IsoTime(std::chrono::system_clock::time_point moment);

} // namespace zarvo
