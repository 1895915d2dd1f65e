// usbcon - console menu for one Zarvo USB printer at a time, through libzarvo.so.
#include "main_menu.h"
#include "printer_operations.h"

namespace {

// The one program-wide instance of everything usbcon keeps.
zarvo::UsbconState state;

} // namespace

int main() {
    zarvo::StartUp(state);
    zarvo::MainMenu(state);
    return 0;
}
