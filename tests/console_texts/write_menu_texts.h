// write_menu_texts.h - what the write sub-menu prints, written out for the expected results of
// both console test folders (usbcon and the port tools share that menu).
#pragma once

#include <string>

namespace zarvo::testing {

inline const std::string kWriteMenu = "\n\nChoose Write Function\n"
                                      "==========================\n"
                                      " 1. Send Text\n"
                                      " 2. Send ASCII value\n"
                                      " 3. Print ZTS Test Ticket\n"
                                      " 4. Print HP Test Ticket\n"
                                      "99. Exit\n"
                                      "\nChoose function: ";
inline const std::string kEnterText = "\n\nEnter Text: ";
inline const std::string kEnterValue = "\n\nEnter Decimal ASCII Value: ";

} // namespace zarvo::testing
