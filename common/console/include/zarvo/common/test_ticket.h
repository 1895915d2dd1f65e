// test_ticket.h - the built-in ZTS test ticket and the HP test file sender.
//
// Both go out over the two write operations of the caller's printer link (USB in usbcon, a
// port in sercon and parcon), through the shared IoBuffer.
#pragma once

#include "zarvo/common/io_buffer.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo {

// What one raw write did: how many of its bytes the printer took within the link's write
// bound, and, when that is fewer than asked, why (one line naming the link, no newline).
struct PieceOutcome {
    std::size_t taken = 0;
    std::string reason;
};

// The two writes a link offers the senders.
class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    // Sends the buffer up to its first zero byte; reports a failure as the link does.
    virtual void WriteText(const IoBuffer& buffer) = 0;
    // Sends the first n bytes of the buffer (1..128), zero bytes included; prints nothing.
    virtual PieceOutcome WriteBytes(const IoBuffer& buffer, std::size_t n) = 0;
};

// 24 tag lines and the form feed "<p>", each sent as a write of its own, exactly as written.
extern const std::array<std::string_view, 25> TestTicket;

inline constexpr char kHpTestFileName[] = "hp_id.prn";
inline constexpr std::size_t kHpChunkSize = 128;

// Copies each ticket text into the buffer with a zero after it and does one text write.
// A failed write does not stop the ticket.
void SendTestTicket(IoBuffer& buffer, PrinterLink& link);

// Sends the file (by default "hp_id.prn" in the working directory) unchanged, in chunks of at
// most 128 bytes, one raw write each.
//
// Only a regular file is sent; it is opened without blocking, so a FIFO or a device of that
// name cannot stall the tool. A file that is missing, unreadable or not a regular file prints
// "\nUnable to find hp_id.prn" on standard output, and on standard error one line with the
// full path looked at and the reason; nothing is sent.
//
// The send stops at the first chunk the link does not take whole: standard output gets
// "\n" + PartialSendLine("hp_id.prn", bytes taken, file length) + "\n", standard error the
// link's reason, and nothing after the gap goes out, so a printer never gets a file with a
// hole in it. A file that yields fewer bytes than its length promised (it shrank while being
// sent) ends the transfer after the last byte read: only bytes of the file are ever sent.
void SendHpTestFile(IoBuffer& buffer, PrinterLink& link, const char* path = kHpTestFileName);

} // namespace zarvo
