// log_file.h - the testers' --log FILE: the message log mirrored to a file, through the
// kit's one log file (zarvo/common/log_file.h), which the console tools write as well.
//
//   StartLogFile(path, header, program)  opens path for appending (zarvo/files/output_file.h:
//                                        the tester may run as root) and writes the header;
//                                        false when it cannot, after telling why on standard
//                                        error; the tester runs on without a file
//   MirrorToLogFile(text)                called by MessageLog::AddMessage for each text, and
//                                        for a line meant for the file alone (the serial
//                                        testers' start-up search says its result so)
//   TakeLogFileNotice()                  the failure of StartLogFile as one line for the
//                                        message log, once; empty otherwise
//   StopLogFile()                        closes the file (the program's end does the same)
//
// Each line of the file is "<ISO-8601 local time with milliseconds and offset> <text>",
// e.g. "2026-12-21T14:05:09.042+01:00 Sent HP Form Feed to Printer"; a text holding line
// breaks gives one line each. The file is appended to, never cut, and written line by line,
// so a tester that is killed loses nothing it has shown.
#pragma once

#include <QString>

namespace zarvo::gui {

bool StartLogFile(const QString& path, const QString& header, const char* program);
void MirrorToLogFile(const QString& text);
QString TakeLogFileNotice();
void StopLogFile();

} // namespace zarvo::gui
