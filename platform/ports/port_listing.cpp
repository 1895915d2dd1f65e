/*
 * Builds the text that shows a user which device each port name leads to and which serial and
 * printer devices the machine has. The first part asks MapPort for each given name; the second
 * scans the device folder and takes USB and UART details from sysfs. Both folders come from
 * SystemRoots, so the scan can run on another tree than the real one. Each line ends with what
 * Access says about the path, found without opening the device.
 */
#include "zarvo/ports/port_listing.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarvo::ports {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be read gives an empty string, which the callers take as "not
// known".
std::string FirstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Tells whether this process could open the path for reading and writing, and if not, which group
// would help. A symlink is followed, so a dangling one counts as missing.
std::string Access(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return "missing";
    }
    // AT_EACCESS checks the effective ids, as open() does; the default would check the real ones
    // and differ in a setuid program.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        return "can open";
    }
    // A group id without an entry in the group database gives null.
    const group* owner = ::getgrgid(info.st_gid);
    if (owner == nullptr || std::string_view(owner->gr_name) == "root") {
        return "no access";
    }
    const std::string name = owner->gr_name;
    return "no access: group " + name + " (sudo usermod -aG " + name + " $USER)";
}

// Names in folder whose name starts with stem and goes on with a digit, in number order.
std::vector<std::string> NumberedEntries(const fs::path& folder, std::string_view stem) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a folder that does not exist gives an end iterator, so the
    // result is empty rather than an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The size check matters because all_of is true for no characters: without it "lp" itself
        // would pass. The digits keep "ttySAC0" out of the list for "ttyS".
        if (name.size() > stem.size() && name.starts_with(stem) &&
            std::all_of(name.begin() + static_cast<long>(stem.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            names.push_back(name);
        }
    }
    // With equal stems the shorter name has the smaller number, so ttyS2 comes before ttyS10;
    // plain text order would turn them round. Leading zeros would break this rule.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The USB device above a tty in sysfs: the first folder up from its device link that has an
// idVendor.
std::string UsbDetails(const SystemRoots& roots, const std::string& tty) {
    std::error_code error;
    // The walk below compares paths as text, so the root must have its symlinks resolved just as
    // the start has.
    const fs::path sysRoot = fs::weakly_canonical(roots.sys, error);
    fs::path at = fs::canonical(fs::path(roots.sys) / "class/tty" / tty / "device", error);
    // A tty without a device link leaves error set and the loop does not run. Otherwise it climbs
    // from the USB interface folder, which has no idVendor, to the device folder, which has, and
    // stops at the sysfs root or at "/".
    for (; !error && at.has_relative_path() && at != sysRoot; at = at.parent_path()) {
        if (fs::exists(at / "idVendor")) {
            // The leading space separates this from the text it is appended to, as in: USB serial
            // 1a2b:3c4d "Adapter" serial 77.
            std::string details = " ";
            details.append(FirstLine(at / "idVendor")).append(":");
            details.append(FirstLine(at / "idProduct"));
            if (const std::string product = FirstLine(at / "product"); !product.empty()) {
                details.append(" \"").append(product).append("\"");
            }
            if (const std::string serial = FirstLine(at / "serial"); !serial.empty()) {
                details.append(" serial ").append(serial);
            }
            return details;
        }
    }
    return {};
}

// The kernel can create ttyS nodes with no hardware behind them; their type reads 0, and the
// listing leaves them out.
bool UartExists(const SystemRoots& roots, const std::string& tty) {
    const std::string type = FirstLine(fs::path(roots.sys) / "class/tty" / tty / "type");
    return !type.empty() && type != "0";
}

void AddDevice(std::string& text, const std::string& path, const std::string& what) {
    text += "  " + path + "  " + what + "  " + Access(path) + "\n";
}

} // namespace

std::string ListPortLines(std::span<const std::string_view> ports, const DeviceMapSources& sources,
                          const SystemRoots& roots) {
    std::string text = "Ports:\n";
    for (std::string_view port : ports) {
        const PortMapping mapping = MapPort(port, sources);
        text += "  " + std::string(port) + ":  " + mapping.device + "  (" + mapping.origin + ")  " +
                Access(mapping.device) + "\n";
    }
    text += "Devices found:\n";
    // Every device line makes text longer, so an unchanged length at the end means that nothing
    // was found.
    const std::size_t heading = text.size();
    const fs::path dev = roots.dev;

    std::error_code error;
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(dev / "serial/by-id", error)) {
        links.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the listing the same from run to run.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        // The link target is relative to the link's own folder: "../../ttyUSB0" in
        // /dev/serial/by-id becomes /dev/ttyUSB0. An entry that is no symlink sets error and shows
        // as "?".
        const fs::path target = fs::read_symlink(link, error);
        const fs::path shown =
            error ? fs::path("?") : (link.parent_path() / target).lexically_normal();
        AddDevice(text, link.string(), "-> " + shown.string());
    }
    for (std::string_view stem : {"ttyUSB", "ttyACM"}) {
        for (const std::string& name : NumberedEntries(dev, stem)) {
            AddDevice(text, (dev / name).string(), "USB serial" + UsbDetails(roots, name));
        }
    }
    for (const std::string& name : NumberedEntries(dev, "ttyS")) {
        if (UartExists(roots, name)) {
            AddDevice(text, (dev / name).string(), "on-board serial port");
        }
    }
    for (const std::string& name : NumberedEntries(dev / "usb", "lp")) {
        AddDevice(text, (dev / "usb" / name).string(), "USB printer");
    }
    for (const std::string& name : NumberedEntries(dev, "lp")) {
        AddDevice(text, (dev / name).string(), "parallel port");
    }
    if (text.size() == heading) {
        text += "  none\n";
    }
    return text;
}

} // namespace zarvo::ports
