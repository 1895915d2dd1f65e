// main_menu.h - the numbered main menu of usbcon and its exit sequence.
//
//   MainMenu(u)  when start-up found printers, run menu passes until an answer outside 1..8
//                at the main menu or outside 1..4 at the write sub-menu; then, in every case,
//                the exit sequence: ShutDown, "\nPress Enter Key to continue...\n", and a wait
//                for one fresh line of input.
//
// Answers that are not what a prompt asks for never end the program and never loop:
//   - not a decimal number at the main menu or the write sub-menu: a message, and the next
//     pass shows the menu again; at the byte value: a message, nothing is sent; at a time-out:
//     a message, that time-out stays as it was and the next question still comes;
//   - a text longer than 256 characters: a message, nothing is sent;
//   - the end of standard input at any prompt: the exit sequence at once, without its wait.
#pragma once

#include "usbcon_state.h"

namespace zarvo {

void MainMenu(UsbconState& u);

} // namespace zarvo
