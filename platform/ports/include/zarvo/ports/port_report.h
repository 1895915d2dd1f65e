// port_report.h - where the port layer's words go, since it prints nothing itself.
//
//   SetPortReporter(reporter, tracing)  the program's choice: a function taking one line
//                                       (without '\n'), and whether to trace every call
//   ReportPortNotice(line)              something a user should know that is no failure of
//                                       the call (a stale lock file that stays behind)
//   PortTracing(), TracePort(line)      one line for each open, setting, read and write with
//                                       its result, only while tracing
// Without a reporter every line is dropped. Lines start with "port: ".
#pragma once

#include <functional>
#include <string_view>

namespace zarvo::ports {

using PortReporter = std::function<void(std::string_view line)>;

void SetPortReporter(PortReporter reporter, bool tracing);
void ReportPortNotice(std::string_view line);
bool PortTracing();
void TracePort(std::string_view line);

} // namespace zarvo::ports
