#include "printer_operations.h"

#include "printer_io.h"
#include "zarvo/common/usb_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zarvo {

namespace {

// Reasons go to standard error, after what standard output has so far.
void ReportReason(const std::string& line) {
    TellOnStandardError(line);
}

// getenv yields null when the variable is unset, and that null is passed on as it is.
void ReportNoPrinter() {
    ReportReason(DescribeNoUsbPrinter(std::getenv("ZARVO_USB_VENDOR")));
}

// Locate_Device with the reason for a failure on standard error.
std::int32_t OpenRow(UsbconState& u, std::int32_t flag, std::int32_t row) {
    // Cleared first because a library call that fails without setting errno would otherwise be
    // explained by an older error. DescribeUsbOpenFailure then receives 0.
    errno = 0;
    const std::int32_t handle = u.library.Locate_Device(flag, row);
    if (handle == 0) {
        ReportReason(DescribeUsbOpenFailure(row, errno));
    }
    return handle;
}

} // namespace

// Stops at the first step that fails, since each step needs the one before it. Nothing is unloaded
// on failure; the module stays loaded until ShutDown calls Release.
void StartUp(UsbconState& u) {
    UsbLibrary& library = u.library;
    int loadError = 0;
    if (!library.Load(loadError)) {
        std::printf("Unable to Open Library.... Error = %d\n", loadError);
        return;
    }
    // A library without its entries, or one that leaves an operation unset although
    // proc_address reported success, is as unusable as one whose registration failed.
    std::string unusable;
    // The order of this chain matters: proc_address can be called only once ResolveEntries has
    // found it, and the operation variables are read only after it has answered 0.
    if (!library.ResolveEntries()) {
        unusable = "has no entry " + library.missing;
    } else if (const std::int32_t bound = library.proc_address(library.moduleHandle); bound != 0) {
        unusable = "proc_address answered " + std::to_string(bound) + " instead of 0";
    } else if (!library.ResolveOperations()) {
        unusable = "leaves unset after proc_address: " + library.missing;
    }
    if (!unusable.empty()) {
        std::printf("Unable to Initialize/Register DLL routines....\n");
        ReportReason(std::string("usbcon: ") + UsbLibrary::kFileName + " " + unusable +
                     "; it is not the kit's USB library");
        return;
    }
    errno = 0;
    if (library.Get_Handle(&u.libraryHandle) == 0) {
        // Copied at once because the printf that follows may change errno.
        const int errorNumber = errno;
        std::printf("Unable to Get Handle.... Error = %d\n", errorNumber);
        ReportReason(std::string("USB: the USB library cannot start: ") +
                     (errorNumber != 0 ? std::strerror(errorNumber) : "it gave no reason"));
        return;
    }
    FindPrinters(u);
}

// Wiping the table also forgets the row handles without closing them, so an open printer has to be
// closed before a rescan. The count is kept as well as returned: an answer of -1 becomes 0, 5
// stays 5 and 130 becomes 127.
std::int32_t ScanPrinters(UsbconState& u) {
    u.printerCount = 0;
    u.printerTable = {};
    const std::int32_t found = u.library.ordinal_9(u.printerTable.data());
    // The table has room for 127 rows; a larger count would make every later loop over the
    // table run past its end.
    u.printerCount = found < 0 ? 0 : found > kPrinterTableRows ? kPrinterTableRows : found;
    return u.printerCount;
}

// The device number printed is the row index, which is the number ChoosePrinter accepts as an
// answer. Form B differs only by a blank line between the headings and their underline.
void ListPrinters(const UsbconState& u, ListForm form) {
    std::printf("\nDevice # \tSerial # \tProduct ID \tProduct Name\n");
    std::printf(form == ListForm::A ? "======== \t======== \t========== \t============\n"
                                    : "\n======== \t======== \t========== \t============\n");
    for (std::int32_t i = 0; i < u.printerCount; ++i) {
        const PrinterEntry& row = u.printerTable[i];
        // %s reads up to a zero byte, so the text ModelName returns has to be zero-terminated.
        std::printf("  %d \t\t%d \t\t0x%04x \t\t%s\n", i, row.serialNumber,
                    static_cast<unsigned>(row.productId), ModelName(row.productId).data());
    }
}

void FindPrinters(UsbconState& u) {
    ScanPrinters(u);
    u.currentHandle = 0;
    if (u.printerCount > 0) {
        ListPrinters(u, ListForm::A);
        u.currentIndex = 0;
        u.currentHandle = OpenRow(u, 1, 0);
        if (u.currentHandle != 0) {
            // ClosePrinter looks only at the row, so without this copy the handle would never be
            // closed.
            u.printerTable[0].handle = u.currentHandle;
        }
    }
    // Reached with an empty table or after a failed open. In the second case OpenRow has already
    // given the reason, so only the empty table gets one here.
    if (u.currentHandle == 0) {
        std::printf("\nUnable to locate a Zarvo USB printer....\n");
        if (u.printerCount == 0) {
            ReportNoPrinter();
        }
    }
}

// Works on the last scan and does not enumerate again. Everything is closed and reset before the
// question, so a return on ended input leaves no printer open and row 0 current.
void ChoosePrinter(UsbconState& u) {
    for (std::int32_t i = 0; i < u.printerCount; ++i) {
        ClosePrinter(u, i);
    }
    u.currentHandle = 0;
    u.currentIndex = 0;
    if (u.printerCount == 0) {
        std::printf("Unable to locate Zarvo USB printer....\n");
        ReportNoPrinter();
        return;
    }
    if (u.printerCount == 1) {
        u.currentHandle = OpenRow(u, 1, 0);
    } else {
        ListPrinters(u, ListForm::B);
        std::printf("\nEnter Device # to choose a Printer: ");
        std::int32_t device = -1;
        const InputStatus status = u.input.ReadDecimal(device);
        if (status == InputStatus::EndOfInput) {
            u.inputEnded = true;
            return;
        }
        if (status == InputStatus::NotANumber) {
            // Like any other unusable answer, it picks row 0.
            std::printf("%s", kNotANumberText);
        } else if (u.input.DiscardRestOfLine(u.discardBuffer) == InputStatus::EndOfInput) {
            u.inputEnded = true;
            return;
        }
        // With three rows, answer 2 selects row 2, while 3 or -1 fails the range test and leaves
        // currentIndex at the 0 set above.
        if (status == InputStatus::Ok && device >= 0 && device < u.printerCount) {
            u.currentIndex = device;
        }
        u.currentHandle = OpenRow(u, 0, u.currentIndex);
    }
    // Stored even when the open failed: the row then holds 0, in step with currentHandle.
    u.printerTable[u.currentIndex].handle = u.currentHandle;
}

// The index is not checked, so it must name a row of the table. Zeroing the handle makes a second
// call harmless; currentHandle is left to the caller.
void ClosePrinter(UsbconState& u, std::int32_t index) {
    PrinterEntry& row = u.printerTable[index];
    if (row.handle != 0) {
        u.library.Close_Port(row.handle);
    }
    row.handle = 0;
}

// Ports are closed before Release, because Close_Port is code inside the library and its pointer
// is null afterwards. If start-up failed before a scan, the count is 0 and the loop never touches
// an unresolved pointer.
void ShutDown(UsbconState& u) {
    for (std::int32_t i = 0; i < u.printerCount; ++i) {
        ClosePrinter(u, i);
    }
    u.library.Release();
    u.currentHandle = 0;
}

} // namespace zarvo
