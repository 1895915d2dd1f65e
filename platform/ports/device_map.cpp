/*
 * Turns a port name into a device path by asking the sources in falling order of precedence and
 * stopping at the first that names a device. Option text and file lines go through one parser, so
 * names and blanks follow the same rules in both. A lookup passes over bad lines and unreadable
 * files silently; a separate check reads the same files again and turns those problems into
 * messages. The options sit in one process-wide list without a lock, so set them before other
 * threads look up ports.
 */
#include "zarvo/ports/device_map.h"

#include "zarvo/files/regular_file.h"
#include "zarvo/text/shown_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace zarvo::ports {
namespace {

// Starts with a space because it is appended directly to the rejected name.
constexpr char kNoPortHint[] = " is no port (COM1..COM3, LPT1..LPT4)";
constexpr char kBuiltInOrigin[] = "built-in default";
// More than any port map needs (seven ports); a larger file is no port map.
constexpr std::size_t kMostMapBytes = 64 * 1024;
constexpr char kSystemFile[] = "/etc/zarvo-kit/ports.conf";

// Built on first use, so the list exists even when options are set during static initialisation.
std::vector<PortAssignment>& ProgramOptions() {
    static std::vector<PortAssignment> options;
    return options;
}

// Returns a view into the caller's text. '\r' counts as blank because getline leaves it at the end
// of a CRLF line, where it would become part of the device path.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// "NAME=DEVICE"; on failure problem says why, after the text itself.
std::optional<PortAssignment> ParseAssignment(std::string_view text, std::string& problem) {
    // The first '=' splits, so a device may contain others: "COM1=/dev/a=b" gives the device
    // "/dev/a=b".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        problem = "expected NAME=DEVICE, e.g. COM1=/dev/ttyUSB0";
        return std::nullopt;
    }
    const std::string_view name = Trimmed(text.substr(0, equals));
    const std::string_view device = Trimmed(text.substr(equals + 1));
    // The name is canonical from here on, which lets lookups compare with ==: "com1:" is stored as
    // "COM1", while "COM9" becomes empty and is refused below.
    PortAssignment assignment{CanonicalPortName(name), std::string(device)};
    if (assignment.name.empty()) {
        problem = std::string(name.empty() ? "an empty name" : name) + kNoPortHint;
        return std::nullopt;
    }
    if (device.empty()) {
        problem = "no device for " + assignment.name;
        return std::nullopt;
    }
    return assignment;
}

// A blank or comment line leaves all three members empty; for any other line either assignment or
// problem is set, never both.
struct FileLine {
    std::optional<PortAssignment> assignment; // nothing for a comment or blank line
    std::string problem;                      // set for a line that was skipped
    std::string text;                         // the line as it stands, for the message
};

FileLine ParseFileLine(std::string_view line) {
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') {
        return {};
    }
    // Kept before the trailing comment is cut, so a message can quote the line in full.
    const std::string_view whole = line;
    // A '#' starts a comment only after a blank, so "COM1=/dev/a#b # left" is cut at the second
    // one and keeps "/dev/a#b". Reading at - 1 stays in range because a line starting with '#' has
    // already returned.
    for (std::size_t at = line.find('#'); at != std::string_view::npos;
         at = line.find('#', at + 1)) {
        if (line[at - 1] == ' ' || line[at - 1] == '\t') {
            line = Trimmed(line.substr(0, at));
            break;
        }
    }
    FileLine parsed;
    parsed.text = whole;
    parsed.assignment = ParseAssignment(line, parsed.problem);
    return parsed;
}

// Reads path line by line; visit(lineNumber, parsed) for each. Returns why a file that is
// there cannot be read, or nothing. Only a regular file of at most kMostMapBytes is read, and
// without waiting: a named pipe as ports.conf would hold the program's start, a link to
// /dev/zero would be read without end.
template <typename Visit> std::string ReadMapFile(const std::string& path, Visit visit) {
    if (path.empty()) {
        return {};
    }
    const files::SmallFile file = files::ReadSmallFile(path, kMostMapBytes, files::Links::kFollow);
    if (!file.read) {
        // A missing file looks the same to the caller as one read without trouble; other failures
        // give their reason.
        return file.missing ? std::string() : file.reason;
    }
    std::istringstream lines(file.text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        visit(number, ParseFileLine(line));
    }
    return {};
}

std::optional<PortMapping> MapFromFile(const std::string& path, const std::string& name,
                                       MappingSource source) {
    std::optional<PortMapping> found;
    // Goes through the whole file without stopping at a match, so a later line overwrites an
    // earlier one. The returned reason is dropped: an unreadable file counts as having no entry,
    // and the lookup moves on.
    ReadMapFile(path, [&](int number, const FileLine& parsed) {
        if (parsed.assignment && parsed.assignment->name == name) {
            found =
                PortMapping{parsed.assignment->device, source, path + ":" + std::to_string(number)};
        }
    });
    return found;
}

// XDG_CONFIG_DIRS: absolute folders separated by ':', /etc/xdg when there are none.
std::vector<std::string> ConfigDirFiles() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string_view list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/etc/xdg";
    std::vector<std::string> files;
    // The last folder has no ':' after it, so end becomes the list's size and at passes it, ending
    // the loop. For "/a:b:/c", at runs 0, 3, 5, 8 and the relative "b" is skipped.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        const std::string_view folder = list.substr(at, end - at);
        if (folder.starts_with('/')) {
            files.push_back(std::string(folder) + "/zarvo-kit/ports.conf");
        }
        at = end + 1;
    }
    return files;
}

std::string UserFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/zarvo-kit/ports.conf";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/zarvo-kit/ports.conf";
    }
    // The empty path stands for no user file; ReadMapFile returns at once for it.
    return {};
}

} // namespace

std::string CanonicalPortName(std::string_view portName) {
    // Takes off one colon only, so "COM1::" is no port.
    if (portName.ends_with(':')) {
        portName.remove_suffix(1);
    }
    std::string upper(portName);
    for (char& c : upper) {
        // toupper is undefined for negative values other than EOF, which a plain char can hold for
        // non-ASCII bytes.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const auto* known = std::find(std::begin(kPortNames), std::end(kPortNames), upper);
    return known == std::end(kPortNames) ? std::string() : upper;
}

bool ParsePortOption(std::string_view text, PortAssignment& into, std::string& problem) {
    std::string why;
    // On failure into keeps its old value; on success problem is left alone.
    const std::optional<PortAssignment> parsed = ParseAssignment(text, why);
    if (!parsed) {
        problem = "--port " + std::string(text) + ": " + why;
        return false;
    }
    into = *parsed;
    return true;
}

void SetPortOptions(std::vector<PortAssignment> options) {
    // Replaces the whole list rather than adding to it.
    ProgramOptions() = std::move(options);
}

DeviceMapSources SystemDeviceMapSources() {
    // The options are copied, so a later SetPortOptions does not change sources already handed
    // out.
    DeviceMapSources sources{ProgramOptions(), UserFile(), {}, kSystemFile, true};
    // A folder named twice, or the same file as the user's or the system's, is read once.
    for (std::string& file : ConfigDirFiles()) {
        // A reference to the growing list, so each file is also compared with those added earlier
        // in this loop. Only the path text is compared.
        const auto& seen = sources.configDirFiles;
        if (file != sources.userFile && file != sources.systemFile &&
            std::find(seen.begin(), seen.end(), file) == seen.end()) {
            sources.configDirFiles.push_back(std::move(file));
        }
    }
    return sources;
}

PortMapping MapPort(std::string_view portName, const DeviceMapSources& sources) {
    const std::string name = CanonicalPortName(portName);
    // Must come before the built-in default, which reads name[3].
    if (name.empty()) {
        return {};
    }
    // The last option for a name wins, as a later line of a file does.
    for (auto option = sources.options.rbegin(); option != sources.options.rend(); ++option) {
        if (option->name == name) {
            return {option->device, MappingSource::Option, "--port"};
        }
    }
    const std::string variable = "ZARVO_" + name;
    if (const char* chosen = std::getenv(variable.c_str());
        sources.readVariables && chosen != nullptr && *chosen != '\0') {
        return {chosen, MappingSource::Variable, variable};
    }
    if (auto mapping = MapFromFile(sources.userFile, name, MappingSource::UserFile)) {
        return *mapping;
    }
    for (const std::string& file : sources.configDirFiles) {
        if (auto mapping = MapFromFile(file, name, MappingSource::ConfigDirFile)) {
            return *mapping;
        }
    }
    if (auto mapping = MapFromFile(sources.systemFile, name, MappingSource::SystemFile)) {
        return *mapping;
    }
    // The canonical name has its digit at index 3, and devices count from 0: "COM2" gives '2' -
    // '1' = 1, so /dev/ttyS1, and "LPT1" gives /dev/lp0.
    const bool serial = name.starts_with("COM");
    return {(serial ? "/dev/ttyS" : "/dev/lp") + std::to_string(name[3] - '1'),
            MappingSource::BuiltIn, kBuiltInOrigin};
}

std::vector<std::string> CheckDeviceMap(const DeviceMapSources& sources) {
    std::vector<std::string> problems;
    // Pointers into sources, valid for this call, in the order MapPort reads the files.
    std::vector<const std::string*> files = {&sources.userFile};
    for (const std::string& file : sources.configDirFiles) {
        files.push_back(&file);
    }
    files.push_back(&sources.systemFile);
    for (const std::string* path : files) {
        const std::string unread = ReadMapFile(*path, [&](int number, const FileLine& parsed) {
            if (!parsed.problem.empty()) {
                problems.push_back(text::ShownText(*path + ":" + std::to_string(number) + ": \"" +
                                                   parsed.text + "\" ignored: " + parsed.problem));
            }
        });
        // Set only for a file that is there but could not be read; a missing one adds no message.
        if (!unread.empty()) {
            problems.push_back(text::ShownText(*path + ": cannot read: " + unread));
        }
    }
    return problems;
}

std::string DevicePathForPort(std::string_view portName) {
    // Keeps only the device; a caller that needs the source or origin uses MapPort.
    return MapPort(portName, SystemDeviceMapSources()).device;
}

} // namespace zarvo::ports
