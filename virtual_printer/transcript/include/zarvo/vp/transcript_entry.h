// transcript_entry.h - one line of a tap's transcript: a burst of bytes between a program and
// its printer, or an event of the line, in the format docs/transcript.md describes (it is
// stable: replays and other people's scripts read it).
//
//   FormatEntry(entry, json)  the line without its end: the text form, or with json one JSON
//                             object
//   ParseEntry(line, entry)   either form back into entry (the meanings and the escaped text
//                             are read over: the hexadecimal bytes are the record); returns
//                             what is wrong with the line, or an empty text
//   FormatTime(time), ParseTime(text, time)
//                             ISO 8601 local time to the microsecond with the offset from UTC,
//                             "2026-12-21T21:43:05.123456+01:00"
//   EscapedText(bytes)        printable ASCII as it is, '"' and '\' escaped with '\', every
//                             other byte as \xNN
//   StatusWord(status)        24 "ready", 32 "out-of-paper", 16 "jammed", "" for the others
#pragma once

#include "zarvo/line/line_settings.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::vp {

using TranscriptClock = std::chrono::system_clock;
using TranscriptTime = std::chrono::time_point<TranscriptClock, std::chrono::microseconds>;

struct TranscriptEntry {
    enum class Kind {
        ToPrinter,    // ">" bytes the program sent
        FromPrinter,  // "<" bytes the printer sent
        Line,         // "= line": the line settings the device was set to
        Status,       // "= status": a USB port status the host read
        SerialNumber, // "= serial-number": the serial-number string the host read
    };
    Kind kind = Kind::ToPrinter;
    TranscriptTime time;
    std::vector<std::uint8_t> bytes; // ToPrinter, FromPrinter
    LineSettings line;               // Line
    std::string flow = "none";       // Line: "none", "rts/cts", "xon/xoff", "rts/cts+xon/xoff"
    int status = 0;                  // Status: the byte as the printer sent it
    std::string serialNumber;        // SerialNumber

    bool IsBytes() const { return kind == Kind::ToPrinter || kind == Kind::FromPrinter; }
};

std::string FormatEntry(const TranscriptEntry& entry, bool json);
[[nodiscard]] std::string ParseEntry(std::string_view line, TranscriptEntry& entry);

std::string FormatTime(TranscriptTime time);
[[nodiscard]] std::string ParseTime(std::string_view text, TranscriptTime& time);

std::string EscapedText(std::span<const std::uint8_t> bytes);
std::string_view StatusWord(int status);

} // namespace zarvo::vp
