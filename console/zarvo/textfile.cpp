/*
 * Formats the states of the watched printers as metrics text and puts such text in place of a file
 * in one step. The two halves are independent: TextfileMetrics builds a string without touching
 * the disk, and WriteWhole stores any string.
 */
#include "textfile.h"

#include "zarvo/files/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zarvo::cli {

namespace {

// An unescaped quote or line end would close the label early and break the line for its reader.
// The name a"b becomes a\"b.
std::string Label(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

bool IsUp(PrinterState state) {
    // Any state outside these three counts as up, InUse included.
    return state != PrinterState::Unreachable && state != PrinterState::Unplugged &&
           state != PrinterState::NoAnswer;
}

// One loop per metric, since the format wants all lines of a metric together under its HELP and
// TYPE lines.
std::string TextfileMetrics(const std::vector<WatchedPrinter>& printers) {
    std::string text = "# HELP zarvo_printer_up Whether the printer answered the last question.\n"
                       "# TYPE zarvo_printer_up gauge\n";
    for (const WatchedPrinter& each : printers) {
        text += "zarvo_printer_up{printer=\"" + Label(each.printer) + "\"} " +
                (IsUp(each.state) ? "1" : "0") + "\n";
    }
    text += "# HELP zarvo_printer_state The printer's state: 1 for the state in force.\n"
            "# TYPE zarvo_printer_state gauge\n";
    for (const WatchedPrinter& each : printers) {
        // Each printer gets a line for every state, so a state it has left drops to 0 instead of
        // vanishing.
        for (const PrinterState state : kAllStates) {
            text += "zarvo_printer_state{printer=\"" + Label(each.printer) + "\",state=\"" +
                    StateName(state) + "\"} " + (state == each.state ? "1" : "0") + "\n";
        }
    }
    text += "# HELP zarvo_printer_state_changes_total Changes of state since the watch began.\n"
            "# TYPE zarvo_printer_state_changes_total counter\n";
    for (const WatchedPrinter& each : printers) {
        text += "zarvo_printer_state_changes_total{printer=\"" + Label(each.printer) + "\"} " +
                std::to_string(each.changes) + "\n";
    }
    return text;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& problem) {
    // The same folder means the same file system, which rename needs. The process id keeps two
    // running programs from sharing a temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    // O_NOFOLLOW makes the open fail if the temporary name is a symbolic link, and O_TRUNC empties
    // a leftover file of that name.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        problem = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    if (!files::WriteAll(fd, text)) {
        problem = "cannot write " + temporary + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    // close can report a late write error, so the rename happens just after it succeeds; otherwise
    // the old file stays.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zarvo::cli
