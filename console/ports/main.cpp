// sercon / parcon: read from and write to a Zarvo printer on a serial or parallel port.
#include "common/port_options.h"
#include "console/ports/port_console.h"

namespace {

#if ZARVO_SERIAL_BUILD
// ZARVO_SERIAL_BUILD selects one set of constants at compile time. Both branches define the same
// four names, so main needs no conditional code; an undefined macro counts as 0 and gives parcon.
constexpr char kProgram[] = "sercon";
constexpr char kSummary[] = "Read from and write to a Zarvo printer on serial port COM1:, COM2: "
                            "or COM3:, by numbered menus.";
constexpr std::string_view kPortNames[] = {"COM1", "COM2", "COM3"};
constexpr const char* kEnvironment = zarvo::kSerialPortEnvironment;
#else
constexpr char kProgram[] = "parcon";
constexpr char kSummary[] = "Read from and write to a Zarvo printer on parallel port LPT1: to "
                            "LPT4:, by numbered menus.";
constexpr std::string_view kPortNames[] = {"LPT1", "LPT2", "LPT3", "LPT4"};
constexpr const char* kEnvironment = zarvo::kParallelPortEnvironment;
#endif

constexpr zarvo::OptionSpec kOptions[] = {zarvo::kPortOption, zarvo::kListPortsOption};

} // namespace

int main(int argc, char** argv) {
    // The help text is put together at run time because the hp_id.prn line sits between two shared
    // passages.
    const zarvo::ProgramDescription program{
        kProgram, kSummary, kOptions, kEnvironment,
        std::string(zarvo::kPortFiles) +
            "  hp_id.prn                              the HP test file, from the current folder\n" +
            zarvo::kPortPrecedence};
    const zarvo::CommandLine commandLine = zarvo::ParseCommandLine(argc, argv, program);
    // A set exitStatus means the run is already decided, so it is returned before any port is set
    // up.
    if (commandLine.exitStatus) {
        return *commandLine.exitStatus;
    }
    zarvo::SetUpPorts(commandLine, kProgram);
    // Listing comes after SetUpPorts, so it runs with the command line's port settings applied,
    // and returns before a port object exists.
    if (commandLine.Has(zarvo::kListPortsOption.name)) {
        return zarvo::ListPorts(kPortNames);
    }
    auto port = zarvo::ports::CreateSystemPort();
    zarvo::ConsoleInput input(stdin, stdout);
    return zarvo::console::RunPortConsole(*port, input);
}
