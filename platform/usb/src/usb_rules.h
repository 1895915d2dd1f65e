// usb_rules.h - the parts of the Zarvo USB libraries that do not touch USB: how a
// serial-number string becomes serialNumber, the mode-130 reply layout, time-out settings and
// handle numbering, beside the vendor filter (zarvo/usb/vendor_filter.h), which the tools and
// the virtual printer share. Kept apart from libusb so they are tested on their own.
#pragma once

#include "zarvo/usb/vendor_filter.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarvo::usb {

inline constexpr std::uint8_t kPrinterInterfaceClass = 7;

// Time-outs before any Timeout_Port/USB_Timeout call.
inline constexpr int kDefaultReadTimeoutMs = 500;
inline constexpr int kDefaultWriteTimeoutMs = 3000;
// Control requests (status, USB_Control) answer at once on a working printer; they use this
// fixed bound so that a short bulk read time-out cannot starve them.
inline constexpr int kControlTimeoutMs = 2000;

// serialNumber from the device's serial-number string: its decimal digits, in order, as one
// number; other characters are skipped. Only the last nine digits count, so the value always
// fits a positive int32_t. No digit at all gives 0.
std::int32_t SerialNumberFromString(std::string_view text);

// Mode 130 layout: byte 0 holds the count n, bytes 1..n the reply. How many reply bytes a
// buffer of `bufferSize` bytes can take (at most 255, the largest count byte 0 can hold).
int ReplyCapacity(std::int32_t bufferSize);
// Writes the counted reply; reply.size() must not exceed ReplyCapacity of the buffer.
void PlaceCountedReply(std::span<const std::uint8_t> reply, std::uint8_t* buffer);

// The kernel's sysfs name of a USB device from its bus number and the port numbers from the
// root hub down: "1-4" for port 4 of bus 1, "2-1.3" behind a hub; "usb1" for a root hub.
std::string SysfsDeviceName(std::uint8_t bus, std::span<const std::uint8_t> ports);

// The read and write time-outs shared by every later transfer.
class Timeouts {
public:
    // which: "r" or "w". ms < 0, null or another text: false and nothing changes. 0 means the
    // shortest wait (1 ms): a transfer never waits without limit.
    bool Set(const char* which, std::int32_t ms);
    int ReadMs() const { return readMs_; }
    int WriteMs() const { return writeMs_; }

private:
    int readMs_ = kDefaultReadTimeoutMs;
    int writeMs_ = kDefaultWriteTimeoutMs;
};

// Hands out printer handles: positive, never 0, and not reused until 2^31 - 1 opens later.
class HandleCounter {
public:
    // `last`: the handle handed out before the first Next().
    explicit HandleCounter(std::int32_t last = 0) : last_(last) {}
    std::int32_t Next();

private:
    std::int32_t last_;
};

} // namespace zarvo::usb
