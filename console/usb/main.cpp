// usbcon - console menu for one Zarvo USB printer at a time, through libzarvo.so.
#include "main_menu.h"
#include "printer_io.h"
#include "printer_operations.h"
#include "zarvo/common/command_line.h"
#include "zarvo/common/log_file.h"
#include "zarvo/common/usb_help.h"
#include "zarvo/common/usb_plug_line.h"
#include "zarvo/devices/device_events.h"

#include <clocale>
#include <cstdio>

namespace {

// The one program-wide instance of everything usbcon keeps.
zarvo::UsbconState state;

constexpr zarvo::OptionSpec kOptions[] = {zarvo::kConsoleLogOption};

const zarvo::ProgramDescription kProgram{
    "usbcon",
    "Work with one Zarvo USB printer at a time by numbered menus: send text, tickets and "
    "files,\nread replies, status and serial numbers.",
    kOptions, zarvo::kUsbEnvironment,
    "  libzarvo.so  the USB library, from LD_LIBRARY_PATH, the program's ../lib or the system\n"
    "  hp_id.prn    the HP test file, from the current folder\n"};

// A Zarvo printer plugged in or unplugged while the menu waits: one line on standard error.
void TellPlugging(zarvo::devices::DeviceEvents& events) {
    for (const zarvo::devices::DeviceEvent& event : events.Take()) {
        const std::string line = zarvo::UsbPlugLine(event, "choice 7 lists it");
        if (!line.empty()) {
            zarvo::TellOnStandardError(line);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const zarvo::CommandLine commandLine = zarvo::ParseCommandLine(argc, argv, kProgram);
    if (commandLine.exitStatus) {
        return *commandLine.exitStatus;
    }
    std::setlocale(LC_CTYPE, ""); // the terminal's character set, for typed text
    zarvo::StartLogFromCommandLine(commandLine, kProgram.program, zarvo::UsbVendorSummary());
    std::error_code noEvents; // without them the menu simply waits for its answers
    const auto events = zarvo::devices::OpenDeviceEvents(noEvents);
    if (events != nullptr) {
        state.input.SetWaiter({events->Fd(), [&events] { TellPlugging(*events); }});
    }
    zarvo::StartUp(state);
    zarvo::MainMenu(state);
    return 0;
}
