// printer_operations.h - start-up, the printer table and the current printer of usbcon.
//
//   StartUp(u)        load and bind the library, Get_Handle, FindPrinters; each failure prints
//                     its message and leaves printerCount at 0, so the menu does not run
//   ScanPrinters(u)   zero the table, enumerate into it; returns printerCount (clamped 0..127)
//   ListPrinters(u,f) print the table, form A (start-up, rescan) or B (ChoosePrinter)
//   FindPrinters(u)   scan, list (A) and open row 0 with Locate_Device(1, 0)
//   ChoosePrinter(u)  close every row and open one, asking which when there are several;
//                     afterwards currentHandle is non-zero when a printer is open. Standard
//                     input ending at its question sets inputEnded and opens nothing.
//   ClosePrinter(u,i) Close_Port the row's handle if it has one and zero the field
//   ShutDown(u)       close every row and release the library
#pragma once

#include "usbcon_state.h"

#include <cstdint>

namespace zarvo {

enum class ListForm { A, B };

void StartUp(UsbconState& u);
std::int32_t ScanPrinters(UsbconState& u);
void ListPrinters(const UsbconState& u, ListForm form);
void FindPrinters(UsbconState& u);
void ChoosePrinter(UsbconState& u);
void ClosePrinter(UsbconState& u, std::int32_t index);
void ShutDown(UsbconState& u);

} // namespace zarvo
