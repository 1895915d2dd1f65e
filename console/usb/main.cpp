// usbcon - console menu for one Zarvo USB printer at a time, through libzarvo.so.
#include "main_menu.h"
#include "printer_operations.h"
#include "zarvo/common/command_line.h"
#include "zarvo/common/usb_help.h"

namespace {

// The one program-wide instance of everything usbcon keeps.
zarvo::UsbconState state;

const zarvo::ProgramDescription kProgram{
    "usbcon",
    "Work with one Zarvo USB printer at a time by numbered menus: send text, tickets and "
    "files,\nread replies, status and serial numbers.",
    {},
    zarvo::kUsbEnvironment,
    "  libzarvo.so  the USB library, from LD_LIBRARY_PATH, the program's ../lib or the system\n"
    "  hp_id.prn    the HP test file, from the current folder\n"};

} // namespace

int main(int argc, char** argv) {
    if (const auto status = zarvo::ParseCommandLine(argc, argv, kProgram).exitStatus) {
        return *status;
    }
    zarvo::StartUp(state);
    zarvo::MainMenu(state);
    return 0;
}
