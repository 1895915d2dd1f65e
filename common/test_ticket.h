// test_ticket.h - the built-in ZTS test ticket and the HP test file sender.
//
// Both go out over the two write operations of the caller's printer link (USB in usbcon, a
// port in sercon and parcon), through the shared IoBuffer.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "io_buffer.h"

namespace zarvo {

// The two writes a link offers the senders.
class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    // Sends the buffer up to its first zero byte; reports a failure as the link does.
    virtual void WriteText(const IoBuffer& buffer) = 0;
    // Sends the first n bytes of the buffer (1..128), zero bytes included; reports nothing.
    virtual void WriteBytes(const IoBuffer& buffer, std::size_t n) = 0;
};

// 24 tag lines and the form feed "<p>", each sent as a write of its own, exactly as written.
extern const std::array<std::string_view, 25> TestTicket;

inline constexpr char kHpTestFileName[] = "hp_id.prn";
inline constexpr std::size_t kHpChunkSize = 128;

// Copies each ticket text into the buffer with a zero after it and does one text write.
// A failed write does not stop the ticket.
void SendTestTicket(IoBuffer& buffer, PrinterLink& link);

// Sends the file (by default "hp_id.prn" in the working directory) unchanged, in chunks of at
// most 128 bytes, one raw write each. A file that cannot be opened prints
// "\nUnable to find hp_id.prn" and sends nothing. A file that yields fewer bytes than its
// length promised (it shrank while being sent) ends the transfer after the last byte read:
// only bytes of the file are ever sent.
void SendHpTestFile(IoBuffer& buffer, PrinterLink& link, const char* path = kHpTestFileName);

} // namespace zarvo
