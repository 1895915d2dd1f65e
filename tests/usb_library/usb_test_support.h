// usb_test_support.h - what the tests of the USB libraries share: the two libraries loaded by
// name, as the programs load them, and the control line of the virtual USB printer the tests
// run under (zarvo-virtual-printer usb -- TEST).
#pragma once

#include "zarvo/common/usb_library_entries.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::test {

// libzarvo.so, bound through proc_address, after Get_Handle made it ready.
struct ConsoleLibrary : ZarvoEntries {
    // Loaded once per process; a failure fails the test that asked.
    static const ConsoleLibrary& Get();
};

// libzarvo_api.so, each function bound by name.
struct GuiLibrary : ZarvoApiEntries {
    static const GuiLibrary& Get();
};

// Commands to the virtual printers (see virtual_printer/usb/usb_face.h).
class VirtualBus {
public:
    // The answer line after "ok " (empty for a bare "ok"); a test failure on "error".
    static std::string Command(const std::string& line);

    static void Unplug(int printer) { Command("unplug " + std::to_string(printer)); }
    static void Paper(int printer, const std::string& state) {
        Command("paper " + std::to_string(printer) + " " + state);
    }
    static std::string Driver(int printer) { return Command("driver " + std::to_string(printer)); }
    static std::vector<std::uint8_t> Received(int printer);
    static void Reply(int printer, const std::string& tag, const std::vector<std::uint8_t>& bytes);
};

std::vector<PrinterEntry> ScanWithConsole();

// The bytes as lower-case hexadecimal digits, two a byte ("06414243").
std::string Hex(const std::vector<std::uint8_t>& bytes);

} // namespace zarvo::test
