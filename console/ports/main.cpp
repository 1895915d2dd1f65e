// sercon / parcon: read from and write to a Zarvo printer on a serial or parallel port.
#include "console/ports/port_console.h"

int main() {
    auto port = zarvo::ports::CreateSystemPort();
    zarvo::ConsoleInput input(stdin, stdout);
    return zarvo::console::RunPortConsole(*port, input);
}
