// status_report.h - one printer's state as zarvo says it, for a person and in JSON.
//
//   StatusLine(r)   "COM1: ready (X-On)": PRINTER, the state's name, the printer's words
//   StatusJson(r)   {"printer", "device", "kind", "state", "text", "code", "time"}; code is
//                   the raw status value or reply byte, null when none; time ISO 8601 with
//                   milliseconds
//   JsonLine(j)     the object on one line; text that is no UTF-8 is replaced, never refused
#pragma once

#include "printer_name.h"
#include "printer_state.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace zarvo::cli {

struct StatusReport {
    std::string printer;
    std::string device;
    PrinterKind kind = PrinterKind::Serial;
    StateReading reading;
    std::chrono::system_clock::time_point time;
};

std::string StatusLine(const StatusReport& report);
nlohmann::ordered_json StatusJson(const StatusReport& report);
std::string JsonLine(const nlohmann::ordered_json& value);

} // namespace zarvo::cli
