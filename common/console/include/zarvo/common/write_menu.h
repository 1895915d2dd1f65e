// write_menu.h - the write sub-menu of the console tools, and what it sends.
//
//   AskWhatToWrite(input, buffer, writeChoice)
//       shows "Choose Write Function", reads writeChoice and discards the rest of its line;
//       choice 1 reads a text line into IoBuffer, choice 2 a decimal value whose low 8 bits
//       go into byte 0 of IoBuffer (the rest of that line stays pending)
//   SendWriteChoice(writeChoice, buffer, link)
//       1 and 2: the link's text write; 3: the test ticket; 4: the HP test file
//
// Nothing is sent while asking: a tool sends once its printer or port is ready.
#pragma once

#include "zarvo/common/console_input.h"
#include "zarvo/common/io_buffer.h"
#include "zarvo/common/test_ticket.h"

#include <cstdint>

namespace zarvo {

inline constexpr std::int32_t kWriteText = 1;
inline constexpr std::int32_t kWriteByteValue = 2;
inline constexpr std::int32_t kWriteTestTicket = 3;
inline constexpr std::int32_t kWriteHpTestFile = 4;

enum class WriteMenuAnswer {
    Send,       // a choice 1..4, with its text or byte value in IoBuffer
    PassOver,   // a non-number or an overlong text: its message is printed, nothing to send
    Exit,       // a choice outside 1..4: the tool's menu loop ends
    InputEnded, // standard input ended at one of the prompts
};

WriteMenuAnswer AskWhatToWrite(ConsoleInput& input, IoBuffer& buffer, std::int32_t& writeChoice);

void SendWriteChoice(std::int32_t writeChoice, IoBuffer& buffer, PrinterLink& link);

} // namespace zarvo
