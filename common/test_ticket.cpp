/*
 * Feeds two kinds of print job through one shared buffer and a PrinterLink. The ticket goes out as
 * zero-terminated texts, because a text write finds its length by the zero byte; the file goes out
 * as counted chunks, because it may hold zero bytes itself. Neither sender returns a result to its
 * caller.
 */
#include "test_ticket.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace zarvo {

const std::array<std::string_view, 25> TestTicket = {
    "<RL><RC300,20><F12>ZARVO",
    "<RC300,110><RL><F6><HW1,1><VA7>",
    "<RC300,160><RL><F6><HW1,1><VA9>",
    "<RC370,740><RU>TICKETSMITH",
    "<RC48,880><RR><F2>ZARVO TICKET SCRIPT",
    "<RC52,862>PLACE LETTERS ANYWHERE",
    "<RC80,1170><F6><RR>VOID",
    "<RC15,1100><F3>TEST TICKET ONLY",
    "<RC8,1010><X2><NXL10>*RAVEN 123*",
    "<RR><RC78,915>  CODE 39  ",
    "<RU><RC320,740><BS17,30>TICKET & LABEL PRINTER",
    "<NR><F3><RC0,300>300 DPI PRINT QUALITY",
    "<NR><RC30,300> Print any bar code",
    "<RC70,300><X2><OL6>^CODE 128^",
    "<RC90,250><RR>CODE 128",
    "<RC96,340><X3><NXP10>*MONKEY*",
    "<RC206,340><X2><NP6>*MONKEY*<F2><HW1,1>",
    "<NR><F1><SP180,640><LO1>",
    "<RC371,385><F2><NR>SW1=          SW2=          SW3=",
    "<RC371,824>LEFT = 1  RIGHT = 0",
    "<RC385,150><F11>Script printing is now standard.",
    "<RC430,150><F9>High density printing is clear and readable",
    "<RC450,150><F2>High density printing is clear and readable",
    "<RC470,150><F1>Legal size printing",
    "<p>",
};

void SendTestTicket(IoBuffer& buffer, PrinterLink& link) {
    for (std::string_view text : TestTicket) {
        std::memcpy(buffer.bytes, text.data(), text.size());
        // The copy brings no terminator and the buffer still holds the text before: "<p>" needs
        // its zero at index 3, or the tail of the longer line would go out with it. Each text must
        // therefore be at least one byte shorter than the buffer.
        buffer.bytes[text.size()] = 0;
        link.WriteText(buffer);
    }
}

void SendHpTestFile(IoBuffer& buffer, PrinterLink& link, const char* path) {
    ClearIoBuffer(buffer);
    std::FILE* file = std::fopen(path, "rb");
    struct stat info {};
    if (file != nullptr && (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file); // a folder opens on Linux, but holds no file to send
        file = nullptr;
    }
    if (file == nullptr) {
        std::fputs("\nUnable to find hp_id.prn", stdout);
        return;
    }
    long remaining = 0;
    // A file that cannot seek leaves remaining at 0 and a failed ftell gives -1; either way the
    // loop does not run and nothing is sent.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        remaining = std::ftell(file);
        std::rewind(file);
    }
    while (remaining > 0) {
        // A file of 300 bytes goes out as 128, 128 and 44.
        const std::size_t n =
            remaining < static_cast<long>(kHpChunkSize) ? remaining : kHpChunkSize;
        const std::size_t got = std::fread(buffer.bytes, 1, n, file);
        // The bytes of a short read are sent before the test below ends the loop.
        if (got > 0) {
            link.WriteBytes(buffer, got);
        }
        if (got < n) {
            break;
        }
        remaining -= static_cast<long>(n);
    }
    std::fclose(file);
}

} // namespace zarvo
