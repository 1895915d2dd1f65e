// usbcon_state.h - everything usbcon keeps while it runs, in one program-wide instance.
//
// main() owns the single instance and hands it to every procedure; nothing else is allocated
// while the program runs. Invariant: at most one row of printerTable has a non-zero handle,
// the row at currentIndex, and that handle equals currentHandle.
#pragma once

#include "zarvo/common/usb_library.h"
#include "zarvo/common/console_input.h"
#include "zarvo/common/io_buffer.h"
#include "zarvo/common/printer_table.h"

#include <cstdint>

namespace zarvo {

// The port name every USB message shows.
inline constexpr char kUsbPortName[] = "USB";

struct UsbconState {
    IoBuffer ioBuffer{};
    // Where ChoosePrinter throws away the rest of its answer line, so that a text or byte value
    // already typed for sending survives the question.
    IoBuffer discardBuffer{};

    PrinterTable printerTable{};
    std::int32_t printerCount = 0;  // valid rows of the last scan, 0..127
    std::int32_t currentIndex = 0;  // row of the current printer
    std::int32_t currentHandle = 0; // 0: no printer open

    UsbLibrary library;
    std::int32_t libraryHandle = 0; // handed to Get_Handle; nothing reads it

    std::int32_t menuChoice = 0;
    std::int32_t writeChoice = 1;

    // Set when a transfer found the current printer gone; the pass ends by closing it.
    bool printerLost = false;
    // Whether this pass has already said why a transfer failed.
    bool transferReasonGiven = false;

    ConsoleInput input;
    // Set when standard input has ended at a prompt: the current pass stops and the program
    // goes to its exit sequence without waiting for Enter.
    bool inputEnded = false;
};

} // namespace zarvo
