// textfile.h - the printers' states in the textfile format the Prometheus node exporter
// reads, and the file written whole.
//
//   TextfileMetrics(printers)   the three metrics, each with its HELP and TYPE line:
//     zarvo_printer_up{printer}                 1 when the printer answered, else 0
//     zarvo_printer_state{printer,state}        1 for the state in force, 0 for every other
//     zarvo_printer_state_changes_total{printer} changes of state since the watch began
//   WriteWhole(path, text, problem)  a temporary file beside path, renamed over it, so the
//                               exporter reads the old text or the new one, never half
// Label values are escaped as the format asks (backslash, double quote, line end).
#pragma once

#include "printer_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::cli {

struct WatchedPrinter {
    std::string printer;
    PrinterState state = PrinterState::Unreachable;
    std::uint64_t changes = 0;
};

std::string TextfileMetrics(const std::vector<WatchedPrinter>& printers);
bool WriteWhole(const std::string& path, const std::string& text, std::string& problem);

// Whether a printer in this state answered (up) at all.
bool IsUp(PrinterState state);

} // namespace zarvo::cli
