// zarvo: one command for scripts, health checks and fleets of Zarvo printers.
#include "commands.h"

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, ""); // --text: UTF-8 text becomes Windows-1252 in a UTF-8 locale
    zarvo::cli::SystemDevices devices;
    return zarvo::cli::RunZarvo(argc, argv, devices);
}
