#include "main_menu.h"

#include "printer_io.h"
#include "printer_operations.h"
#include "reply_display.h"
#include "zarvo/common/write_menu.h"

#include <cstdio>

namespace zarvo {

namespace {

enum MenuChoice : std::int32_t {
    kRead = 1,
    kWrite = 2,
    kChangePrinter = 3,
    kTimeouts = 4,
    kStatus = 5,
    kSerialNumber = 6,
    kScanAgain = 7,
    kShowMenuAgain = 8,
};

// Whether the pass goes on: false once standard input has ended, so that no further question
// is asked.
bool Answered(UsbconState& u, InputStatus status) {
    if (status == InputStatus::EndOfInput) {
        u.inputEnded = true;
        return false;
    }
    return true;
}

void PrintMainMenu(const UsbconState& u) {
    std::printf("\n\nCurrent Zarvo USB Printer Serial Number: %d\n",
                u.printerTable[u.currentIndex].serialNumber);
    std::printf("===============================================\n");
    std::printf(" 1. Read from printer.\n");
    std::printf(" 2. Write to printer.\n");
    std::printf(" 3. Change current Zarvo USB Printer.\n");
    std::printf(" 4. Change USB Read/Write Timeout periods.\n");
    std::printf(" 5. Read USB Interface Status.\n");
    std::printf(" 6. Read Factory Serial Number from printer.\n");
    std::printf(" 7. Scan For Zarvo USB Printers Again.\n");
    std::printf("99. Exit\n");
    std::printf("\nChoose function: ");
}

enum class Outcome {
    Continue, // carry out the main-menu choice
    PassOver, // the pass ends here; the menu comes back
    LoopOver, // the menu loop ends
};

// Asks what to write and takes the text or byte value into IoBuffer. It is sent later, once
// the printer has reported ready.
Outcome RunWriteMenu(UsbconState& u) {
    switch (AskWhatToWrite(u.input, u.ioBuffer, u.writeChoice)) {
    case WriteMenuAnswer::Send:
        return Outcome::Continue;
    case WriteMenuAnswer::PassOver:
        return Outcome::PassOver;
    case WriteMenuAnswer::Exit:
        u.menuChoice = 0;
        break;
    case WriteMenuAnswer::InputEnded:
        u.inputEnded = true;
        break;
    }
    return Outcome::LoopOver;
}

// Opens a printer when none is open. False, with the message when nothing opened, when there
// is no printer to work with.
bool EnsurePrinterOpen(UsbconState& u) {
    if (u.currentHandle == 0) {
        ChoosePrinter(u);
        if (u.inputEnded) {
            return false;
        }
        if (u.currentHandle == 0) {
            std::printf("Printer not found on port %s\n", kUsbPortName);
        }
    }
    return u.currentHandle != 0;
}

void RunWithReadyPrinter(UsbconState& u) {
    if (!EnsurePrinterOpen(u)) {
        return;
    }
    const std::int32_t status = ReadStatus(u);
    switch (status) {
    case ZARVO_STATUS_PAPER_OUT:
        std::printf("\nPrinter Out of Paper\n");
        break;
    case ZARVO_STATUS_ERROR:
        std::printf("\nPrinter Paper Jammed\n");
        break;
    case ZARVO_STATUS_READY:
        if (u.menuChoice == kRead) {
            ReadReply(u);
        } else if (u.menuChoice == kWrite) {
            UsbPrinterLink link(u);
            SendWriteChoice(u.writeChoice, u.ioBuffer, link);
        } else {
            std::printf("\nPrinter Ready\n");
        }
        break;
    case ZARVO_STATUS_NO_ANSWER:
        std::printf("\nNo Response from Printer\n");
        break;
    default:
        std::printf("\nStatus = %d\n", status);
        break;
    }
}

// Asks for one time-out and sets it; a non-numeric answer leaves it as it was.
bool AskTimeout(UsbconState& u, const char* prompt, const char* which) {
    std::printf("%s", prompt);
    std::int32_t milliseconds = 0;
    const InputStatus status = u.input.ReadDecimal(milliseconds);
    if (!Answered(u, status)) {
        return false;
    }
    if (status == InputStatus::NotANumber) {
        std::printf("%s", kNotANumberText);
    } else {
        u.library.Timeout_Port(which, milliseconds);
    }
    return true;
}

void ChangeTimeouts(UsbconState& u) {
    if (!EnsurePrinterOpen(u)) {
        return;
    }
    if (AskTimeout(u, "\n\nEnter Read Timeout in Milliseconds: ", "r")) {
        AskTimeout(u, "\n\nEnter Write Timeout in Milliseconds: ", "w");
    }
}

void ChangePrinter(UsbconState& u) {
    ChoosePrinter(u);
    if (!u.inputEnded && u.currentHandle == 0) {
        std::printf("Unable to open printer # %d\n", u.printerTable[u.currentIndex].serialNumber);
    }
}

void ScanAgain(UsbconState& u) {
    for (std::int32_t i = 0; i < u.printerCount; ++i) {
        ClosePrinter(u, i);
    }
    FindPrinters(u);
}

// One pass of the menu; false when the menu loop ends.
bool RunMenuPass(UsbconState& u) {
    ClearIoBuffer(u.ioBuffer);
    StartTransferPass(u);
    u.writeChoice = 1;
    PrintMainMenu(u);
    const InputStatus status = u.input.ReadDecimal(u.menuChoice);
    if (!Answered(u, status)) {
        return false;
    }
    if (status == InputStatus::NotANumber) {
        std::printf("%s", kNotANumberText);
        return true;
    }
    if (u.menuChoice < kRead || u.menuChoice > kShowMenuAgain) {
        return false;
    }
    if (u.menuChoice == kWrite) {
        switch (RunWriteMenu(u)) {
        case Outcome::LoopOver:
            return false;
        case Outcome::PassOver:
            return true;
        case Outcome::Continue:
            break;
        }
    }

    switch (u.menuChoice) {
    case kRead:
    case kWrite:
    case kStatus:
        RunWithReadyPrinter(u);
        break;
    case kChangePrinter:
        ChangePrinter(u);
        break;
    case kTimeouts:
        ChangeTimeouts(u);
        break;
    case kSerialNumber:
        ReadSerialNumber(u);
        break;
    case kScanAgain:
        ScanAgain(u);
        break;
    default:
        break;
    }
    ClosePrinterIfLost(u);
    return !u.inputEnded;
}

void ExitSequence(UsbconState& u) {
    ShutDown(u);
    std::printf("\nPress Enter Key to continue...\n");
    if (u.inputEnded) {
        return;
    }
    // The rest of the line that held the exit choice is not the Enter asked for.
    if (u.input.LinePending() && u.input.DiscardRestOfLine(u.ioBuffer) == InputStatus::EndOfInput) {
        return;
    }
    u.input.ReadLine(u.ioBuffer);
}

} // namespace

void MainMenu(UsbconState& u) {
    if (u.printerCount > 0) {
        while (RunMenuPass(u)) {
        }
    }
    ExitSequence(u);
}

} // namespace zarvo
