/*
 * Computes on plain values: digits into a number, port numbers into a sysfs name, and a buffer
 * size into a reply limit. ReplyCapacity comes before PlaceCountedReply, which relies on that
 * limit to fit the count into one byte. Timeouts and HandleCounter keep state between calls and
 * take no lock themselves.
 */
#include "usb_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zarvo::usb {

std::int32_t SerialNumberFromString(std::string_view text) {
    constexpr std::int32_t kKeep = 1'000'000'000; // nine digits
    std::int32_t value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // The product needs 64 bits, as 999999999 * 10 exceeds int32_t. The remainder drops
            // the leading digit: "1234567890" gives 234567890.
            value = static_cast<std::int32_t>((static_cast<std::int64_t>(value) * 10 + (c - '0')) %
                                              kKeep);
        }
    }
    return value;
}

std::string SysfsDeviceName(std::uint8_t bus, std::span<const std::uint8_t> ports) {
    if (ports.empty()) {
        return "usb" + std::to_string(bus);
    }
    std::string name = std::to_string(bus);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        name += (i == 0 ? '-' : '.');
        name += std::to_string(ports[i]);
    }
    return name;
}

int ReplyCapacity(std::int32_t bufferSize) {
    if (bufferSize < 2) {
        return 0;
    }
    return std::min<std::int32_t>(bufferSize - 1, std::numeric_limits<std::uint8_t>::max());
}

void PlaceCountedReply(std::span<const std::uint8_t> reply, std::uint8_t* buffer) {
    buffer[0] = static_cast<std::uint8_t>(reply.size());
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!reply.empty()) {
        std::memcpy(buffer + 1, reply.data(), reply.size());
    }
}

bool Timeouts::Set(const char* which, std::int32_t ms) {
    if (which == nullptr || ms < 0) {
        return false;
    }
    const int value = std::max<std::int32_t>(ms, 1);
    if (std::strcmp(which, "r") == 0) {
        readMs_ = value;
    } else if (std::strcmp(which, "w") == 0) {
        writeMs_ = value;
    } else {
        return false;
    }
    return true;
}

std::int32_t HandleCounter::Next() {
    // Tests before adding, since signed overflow is undefined: 2147483647 is followed by 1.
    last_ = last_ == std::numeric_limits<std::int32_t>::max() ? 1 : last_ + 1;
    return last_;
}

} // namespace zarvo::usb
