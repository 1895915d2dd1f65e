// line_finder.h - zarvo find-line: the kit's line search (zarvo/common/line_search.h) through
// the port layer.
//
// The port is opened once, read-write and exclusively, and each trial's settings go to it in
// one setting of the terminal, read back at once: a trial the device cannot take (a
// pseudo-terminal refuses 7 data bits and parity) counts as not answered, and is said once on
// the error stream. At each trial what waited in the port is thrown away, "<S1>" goes out,
// and the first byte back within 100 ms (the testers' read wait) is the answer. A port that
// cannot be opened ends the search at once, its reason on the error stream. The port is let
// go at the end: the settings found are for the next command's --line.
#pragma once

#include "devices.h"
#include "zarvo/common/line_search.h"

#include <cstdio>

namespace zarvo::cli {

LineSearchResult FindLine(Devices& devices, const PrinterName& printer, std::FILE* err);

} // namespace zarvo::cli
