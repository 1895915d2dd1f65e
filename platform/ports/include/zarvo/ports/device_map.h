// device_map.h - which Linux device a port name of the tools stands for, and why.
//
// The tools name their ports as the printers' documentation does ("COM1:".."COM3:",
// "LPT1:".."LPT4:"), in menus and messages alike. On Linux each name maps to a device file,
// taken from the first of these that names one:
//   1. a --port NAME=DEVICE option of the program (SetPortOptions)
//   2. the variable ZARVO_COM1..ZARVO_COM3, ZARVO_LPT1..ZARVO_LPT4 (empty counts as unset)
//   3. the user's file $XDG_CONFIG_HOME/zarvo-kit/ports.conf (~/.config/zarvo-kit/ports.conf
//      when XDG_CONFIG_HOME is unset, empty or relative)
//   4. the files zarvo-kit/ports.conf of the folders in XDG_CONFIG_DIRS, in its order
//      (/etc/xdg when it is unset or empty; relative folders are skipped)
//   5. the system's file /etc/zarvo-kit/ports.conf
//   6. the built-in default: COMn -> /dev/ttyS(n-1), LPTn -> /dev/lp(n-1)
// so a USB serial adapter, /dev/usb/lp0 or a pseudo-terminal can stand in for a port.
// A port name may carry the trailing colon or not, in either case ("COM1:", "COM1", "com1:");
// other names (COM4, LPT5, ttyS0) are no port and map to nothing.
//
// Files: one "NAME=DEVICE" a line, blanks around either side ignored; a line whose first
// non-blank is '#' and blank lines are skipped, and " #" after the device starts a comment.
// A later line for the same name wins. A line that is no assignment, names no port or gives
// no device is skipped; CheckDeviceMap tells of each one, with the file and line. Only a
// regular file of at most 64 KiB is read, without waiting (a named pipe, a device or a link
// to one is no port map, and neither holds nor floods the program); CheckDeviceMap tells of
// any other thing in a file's place.
// Variables and files are read at each call, so a change shows at the next open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvo::ports {

// The seven port names, without the colon.
inline constexpr std::string_view kPortNames[] = {"COM1", "COM2", "COM3", "LPT1",
                                                  "LPT2", "LPT3", "LPT4"};

enum class MappingSource { Option, Variable, UserFile, ConfigDirFile, SystemFile, BuiltIn };

struct PortMapping {
    std::string device; // empty when the name is no port
    MappingSource source = MappingSource::BuiltIn;
    // Where the mapping came from as a user reads it: "--port", "ZARVO_COM1",
    // "/home/ann/.config/zarvo-kit/ports.conf:3", "built-in default".
    std::string origin;
};

struct PortAssignment {
    std::string name; // canonical: "COM1"
    std::string device;
};

// Where the map is read from; the defaults are the system's places.
struct DeviceMapSources {
    std::vector<PortAssignment> options;
    std::string userFile;                    // empty: none
    std::vector<std::string> configDirFiles; // from XDG_CONFIG_DIRS, first first
    std::string systemFile;                  // empty: none
    bool readVariables = true;
};

// "COM1", "COM1:", "com1", "LPT4" -> "COM1", "COM1", "COM1", "LPT4"; empty for a name that is
// no port of the kit.
std::string CanonicalPortName(std::string_view portName);

// Parses "NAME=DEVICE" as given to --port; on failure returns false and sets problem to
// a message naming the option ("--port /dev/ttyUSB0: expected NAME=DEVICE, ...").
bool ParsePortOption(std::string_view text, PortAssignment& into, std::string& problem);

// The program's --port options; they hold for every later lookup of this process.
void SetPortOptions(std::vector<PortAssignment> options);

// The sources as this process reads them: its --port options, the variables, the user's
// file from XDG_CONFIG_HOME or HOME, the files of XDG_CONFIG_DIRS, /etc/zarvo-kit/ports.conf.
DeviceMapSources SystemDeviceMapSources();

PortMapping MapPort(std::string_view portName, const DeviceMapSources& sources);

// One message per line of the files that was skipped, e.g.
// "/etc/zarvo-kit/ports.conf:4: "COM9=/dev/ttyS8" ignored: COM9 is no port (COM1..COM3,
// LPT1..LPT4)". A file that does not exist is no problem; one that cannot be read is.
std::vector<std::string> CheckDeviceMap(const DeviceMapSources& sources);

// The device path for a port name under SystemDeviceMapSources(); empty for a name that is
// no port.
std::string DevicePathForPort(std::string_view portName);

} // namespace zarvo::ports
