// printer_table.h - the table of attached USB printers and their model names.
//
// The row layout is the libraries' own (zarvo/printer_entry.h); usbcon and usbtester keep one
// table each and hand its row 0 to the library's enumeration entry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zarvo/printer_entry.h"

namespace zarvo {

inline constexpr int kPrinterTableRows = ZARVO_PRINTER_TABLE_ROWS;
using PrinterTable = std::array<PrinterEntry, kPrinterTableRows>;

// Product ids of the Zarvo printer models.
inline constexpr std::int32_t kProductModel61 = 0x0001;
inline constexpr std::int32_t kProductModel63Zts = 0x0101;
inline constexpr std::int32_t kProductModel63Pcl = 0x0102;

// "Model 61 - ZTS/PCL4", "Model 63 - ZTS", "Model 63 - PCL4", or a single blank.
std::string_view ModelName(std::int32_t productId);

} // namespace zarvo
