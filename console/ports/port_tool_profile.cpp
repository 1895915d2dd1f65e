/*
 * Defines the two constant profiles that turn the shared port console into a serial or a parallel
 * tool. The menu loop takes its port list, banner and opening rules from whichever one it is
 * given.
 */
#include "port_tool_profile.h"

#include "zarvo/common/port_options.h"

namespace zarvo::console {
namespace {

// The order sets the menu numbers, so COM2 is choice 2. The profiles hold only spans, so these
// arrays must have static lifetime.
constexpr std::string_view kSerialPorts[] = {"COM1", "COM2", "COM3"};
constexpr std::string_view kParallelPorts[] = {"LPT1", "LPT2", "LPT3", "LPT4"};

} // namespace

const PortToolProfile kSerconProfile{
    "sercon",
    "Read from and write to a Zarvo printer on serial port COM1:, COM2: or COM3:, by numbered "
    "menus.",
    PortKind::Serial,
    kSerialPorts,
    kSerialPortEnvironment,
    "Sample program to read/write from/to serial port Zarvo printers\n",
    "==============================================================\n"};

const PortToolProfile kParconProfile{
    "parcon",
    "Read from and write to a Zarvo printer on parallel port LPT1: to LPT4:, by numbered menus.",
    PortKind::Parallel,
    kParallelPorts,
    kParallelPortEnvironment,
    "Sample program to read/write from/to parallel port Zarvo printers\n",
    "================================================================\n"};

} // namespace zarvo::console
