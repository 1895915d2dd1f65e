// log_file.h - a program's --log FILE: what it tells and does, each line with its time. The
// windowed testers mirror their message log into it (zarvo/gui/log_file.h); the console tools
// write every answer to a prompt and every byte sent to and received from a printer.
//
//   kConsoleLogOption              the console tools' option (the testers' own help line is
//                                  in zarvo/gui/tester_start.h); both are "--log FILE"
//   StartLogFile(path, header, program)
//                                  opens path for appending (zarvo/files/output_file.h: the
//                                  program may run as root) and writes the header; false when
//                                  it cannot, after telling why on standard error as
//                                  "<program>: cannot write the log file PATH: REASON;
//                                  running without it"; the program runs on without a file
//   StartLogFromCommandLine(commandLine, program, what)
//                                  the same for the last --log given, with LogHeader; nothing
//                                  when --log is not given
//   LogHeader(program, what)       the first line: "sercon 1.4.0 started; <what>"
//   UsbVendorSummary()             the <what> of a USB tool: "USB vendor ZARVO_USB_VENDOR=1234"
//                                  or "USB vendor: Zarvo's (ZARVO_USB_VENDOR unset)"
//   WriteLog(text)                 one line for each line of the text; nothing without a file
//   LogFileOpen()                  whether a file takes the lines now
//   TakeLogFileNotice()            the failure of StartLogFile as one line, once; empty
//                                  otherwise (the testers show it in their message log)
//   StopLogFile()                  closes the file (the program's end does the same)
//   HexBytes(bytes, n)             the bytes as the log shows them: "3C 53 31 3E"
//   LogBytes(who, what, bytes, done, asked)
//                                  one transfer: "COM1: sent 4 bytes: 3C 53 31 3E",
//                                  "COM1: sent 2 of 4 bytes: 3C 53" (done of asked),
//                                  "USB: received 0 bytes"; nothing without a file
//
// Each line of the file is "<ISO-8601 local time with milliseconds and offset> <text>"
// (zarvo/common/iso_time.h), e.g. "2026-12-21T14:05:09.042+01:00 COM1: sent 1 byte: 0C"; a
// text holding line breaks (CR LF, CR or LF) gives one line each. The file is appended to,
// never cut, and written at once, line by line, so a program that is killed loses nothing it
// has done. A write that fails is told on standard error once ("log file PATH: cannot write:
// REASON; logging stopped") and the program goes on without the file.
#pragma once

#include "zarvo/common/command_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo {

inline constexpr OptionSpec kConsoleLogOption{
    "log", "FILE", "append every answer, every byte sent and received to FILE, with the time"};

bool StartLogFile(const std::string& path, std::string_view header, const char* program);
void StartLogFromCommandLine(const CommandLine& commandLine, const char* program,
                             std::string_view what);
std::string LogHeader(const char* program, std::string_view what);
std::string UsbVendorSummary();

void WriteLog(std::string_view text);
bool LogFileOpen();
std::string TakeLogFileNotice();
void StopLogFile();

std::string HexBytes(const std::uint8_t* bytes, std::size_t n);
void LogBytes(std::string_view who, std::string_view what, const std::uint8_t* bytes,
              std::size_t done, std::size_t asked);

} // namespace zarvo
