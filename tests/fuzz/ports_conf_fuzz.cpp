// ports.conf, as any user may write one, and --port NAME=DEVICE: a port maps to a device
// from the file only when one of its lines names it, a device without blanks around it; a
// name is a port only in its canonical form; every line CheckDeviceMap tells of is shown
// with its control characters escaped.
//
// Input: the file's content; each of its lines is also given as a --port value.
#include "fuzz_check.h"
#include "zarvo/ports/device_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using zarvo::fuzz::Check;
namespace ports = zarvo::ports;

namespace {

// mkdtemp writes the folder's real name over the X's, so this has to be a writable array and not a
// pointer to a literal.
char gFolder[] = "/tmp/zarvo-fuzz-ports-XXXXXX";

// The folder is made on the first call only; later inputs in the same process get the same path
// back and reuse the one file.
const std::string& MapPath() {
    static const std::string path = [] {
        Check(::mkdtemp(gFolder) != nullptr, "a folder of the harness's own");
        // rmdir removes only an empty folder, so the file has to go first. The handler captures
        // nothing, as atexit takes a plain function pointer, and reads gFolder, which is static.
        std::atexit([] {
            ::unlink((std::string(gFolder) + "/ports.conf").c_str());
            ::rmdir(gFolder);
        });
        return std::string(gFolder) + "/ports.conf";
    }();
    return path;
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
// compare below 0x20 and pass for a control character.
bool Shown(const std::string& line) {
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// An empty canonical name means the text names no port, which is a fair answer for arbitrary
// input.
void CheckName(std::string_view name) {
    const std::string canonical = ports::CanonicalPortName(name);
    if (canonical.empty()) {
        return;
    }
    Check(std::find(std::begin(ports::kPortNames), std::end(ports::kPortNames), canonical) !=
              std::end(ports::kPortNames),
          "a canonical name is one of the seven ports");
    Check(ports::CanonicalPortName(canonical) == canonical, "a canonical name stays as it is");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zarvo::fuzz::Text(data, size);
    // Mode "w" empties the file, so nothing of the previous input stays in it. The close flushes
    // the text before MapPort reads it by path.
    if (std::FILE* file = std::fopen(MapPath().c_str(), "we")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ports::DeviceMapSources sources;
    sources.userFile = MapPath();
    sources.readVariables = false;

    // Upper-cased so that a port the file names in small letters is found below too. That check is
    // a loose one: the name may stand anywhere in the text.
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const std::string_view name : ports::kPortNames) {
        const ports::PortMapping mapping = ports::MapPort(name, sources);
        Check(!mapping.device.empty(), "every port maps to a device");
        if (mapping.source == ports::MappingSource::BuiltIn) {
            continue;
        }
        Check(mapping.source == ports::MappingSource::UserFile, "from the file or built in");
        Check(mapping.origin.starts_with(MapPath() + ":"), "the origin names the file's line");
        // front() and back() need a device that is not empty, which the first check of this loop
        // has made sure of.
        Check(!Blank(mapping.device.front()) && !Blank(mapping.device.back()),
              "a device without blanks around it");
        Check(mapping.device.find('\n') == std::string::npos, "a device of one line");
        Check(upper.find(name) != std::string::npos,
              "a port maps from the file only where the file names it");
    }
    Check(ports::MapPort("COM4", sources).device.empty(), "COM4 is no port");

    for (const std::string& problem : ports::CheckDeviceMap(sources)) {
        Check(Shown(problem), "a skipped line is shown with its control characters escaped");
    }

    // Each line is tried twice, whole as a port name and whole as a --port value; a '\r' before
    // the line end stays in it.
    for (const std::string_view line : zarvo::fuzz::Lines(text)) {
        CheckName(line);
        ports::PortAssignment assignment;
        std::string problem;
        if (ports::ParsePortOption(line, assignment, problem)) {
            Check(ports::CanonicalPortName(assignment.name) == assignment.name,
                  "--port gives a canonical name");
            Check(!assignment.device.empty(), "--port gives a device");
        } else {
            Check(problem.starts_with("--port "), "a refused --port names the option");
        }
    }
    return 0;
}
