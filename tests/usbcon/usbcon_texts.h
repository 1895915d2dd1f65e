// usbcon_texts.h - what usbcon prints and what the double logs, for the expected results.
#pragma once

#include "write_menu_texts.h"

#include <cstdio>
#include <string>
#include <vector>

namespace usbcon_test {

// One printer of an expected list. Its device number is not stored: it is the row's position,
// counted from 0.
struct Row {
    int serialNumber;
    int productId;
};

inline const std::string kExitPrompt = "\nPress Enter Key to continue...\n";
// Differs from the next text by its leading newline and the word "a"; comparisons are exact, so
// the two cannot stand in for each other.
inline const std::string kNoPrinterAtScan = "\nUnable to locate a Zarvo USB printer....\n";
inline const std::string kNoPrinterToChoose = "Unable to locate Zarvo USB printer....\n";
inline const std::string kPrinterNotFound = "Printer not found on port USB\n";
inline const std::string kNothingRead = "\nNothing was read from port USB\n";
inline const std::string kWriteError = "Error on write to USB port......\n";
inline const std::string kNotANumber = "\nThat is not a decimal number.\n";
inline std::string PartialSend(int sent, int total) {
    return "\nhp_id.prn: " + std::to_string(sent) + " of " + std::to_string(total) +
           " bytes sent; the printer took no more, so the rest was not sent.\n";
}
inline const std::string kTextTooLong =
    "\nThe text is longer than 256 characters and was not sent.\n";

// An id outside the three known ones gives a single space, not an empty text, so such a row ends
// in a space before its newline.
inline std::string ModelText(int productId) {
    switch (productId) {
    case 0x0001:
        return "Model 61 - ZTS/PCL4";
    case 0x0101:
        return "Model 63 - ZTS";
    case 0x0102:
        return "Model 63 - PCL4";
    default:
        return " ";
    }
}

// Row 0 with {4711, 0x0101} becomes "  0 \t\t4711 \t\t0x0101 \t\tModel 63 - ZTS" and a newline. An
// empty list gives no text, leaving just the headings in the tables below.
inline std::string TableRows(const std::vector<Row>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        char productId[16];
        // Four digits are a minimum: 0x1f2 is padded to "0x01f2", while 0x12345 keeps all five.
        // Even eight digits fit the buffer with their prefix and terminator.
        std::snprintf(productId, sizeof productId, "0x%04x",
                      static_cast<unsigned>(rows[i].productId));
        text += "  " + std::to_string(i) + " \t\t" + std::to_string(rows[i].serialNumber) +
                " \t\t" + productId + " \t\t" + ModelText(rows[i].productId) + "\n";
    }
    return text;
}

// The printer list of the start-up and of a rescan.
inline std::string TableA(const std::vector<Row>& rows) {
    return "\nDevice # \tSerial # \tProduct ID \tProduct Name\n"
           "======== \t======== \t========== \t============\n" +
           TableRows(rows);
}

// The printer list of the choice of a printer, and its question.
inline std::string TableB(const std::vector<Row>& rows) {
    // Unlike TableA, this has an empty line between the headings and their rule, and it ends in a
    // question without a newline, so whatever is printed next follows on the same line.
    return "\nDevice # \tSerial # \tProduct ID \tProduct Name\n"
           "\n======== \t======== \t========== \t============\n" +
           TableRows(rows) + "\nEnter Device # to choose a Printer: ";
}

// Ends without a newline after the question. Typed input is not part of the captured output, so
// the next expected text is appended directly.
inline std::string Menu(int serialNumber) {
    return "\n\nCurrent Zarvo USB Printer Serial Number: " + std::to_string(serialNumber) +
           "\n"
           "===============================================\n"
           " 1. Read from printer.\n"
           " 2. Write to printer.\n"
           " 3. Change current Zarvo USB Printer.\n"
           " 4. Change USB Read/Write Timeout periods.\n"
           " 5. Read USB Interface Status.\n"
           " 6. Read Factory Serial Number from printer.\n"
           " 7. Scan For Zarvo USB Printers Again.\n"
           "99. Exit\n"
           "\nChoose function: ";
}

using zarvo::testing::kEnterText;
using zarvo::testing::kEnterValue;
using zarvo::testing::kWriteMenu;
inline const std::string kEnterReadTimeout = "\n\nEnter Read Timeout in Milliseconds: ";
inline const std::string kEnterWriteTimeout = "\n\nEnter Write Timeout in Milliseconds: ";

// The double's log lines of binding the library and the first scan.
inline const std::vector<std::string> kBindAndScan = {"proc_address own-module", "Get_Handle var",
                                                      "ordinal_9"};

// Gives two lower-case digits per byte, high half first. Going through unsigned char keeps bytes
// from 0x80 up from becoming negative indexes: 0xff gives "ff".
inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 0xf];
    }
    return text;
}

// The log line of a write of these bytes to a handle.
inline std::string WriteCall(int handle, const std::string& bytes) {
    // The size is the number of bytes, not of hex digits: handle 7 and "AB" give "Write_Data 7 2 1
    // 4142".
    return "Write_Data " + std::to_string(handle) + " " + std::to_string(bytes.size()) + " 1 " +
           Hex(bytes);
}

// Keeps the order of the parts and of the lines within them, as the log is compared in sequence.
// Joining kBindAndScan with {"unload"} gives four lines ending in "unload".
inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace usbcon_test
