// reply_display.h - reading a printer's answers and showing them on the console.
//
//   ReadReply(u)         Read_Data(currentHandle, IoBuffer, 256, 130) and show what came:
//                        "Read Error from USB port...... \n" on failure, "Nothing was read"
//                        for no bytes, else ShowReply. A count above 256 is taken as 256.
//   ShowReply(u, count)  bytes 1..count-1 as characters and as hexadecimal values; byte 0
//                        is never shown
//   ReadSerialNumber(u)  USB_Control with the GET_DESCRIPTOR request for string descriptor
//                        3 (22 bytes) on currentHandle, whatever it is, and print the digits
//                        found in the descriptor
#pragma once

#include "usbcon_state.h"
#include "zarvo/protocol.h"

#include <cstdint>

namespace zarvo {

inline constexpr std::int32_t kReplyMaxBytes = 256;
inline constexpr std::int32_t kSerialDescriptorLength = 22;

// bmRequestType 0x80 (device to host, standard, device), bRequest 6 (GET_DESCRIPTOR), wValue
// 0x0303 (string descriptor, index 3), wIndex 0, wLength 22; little-endian.
inline constexpr std::uint8_t SerialDescriptorRequest[8] = {0x80, 0x06, 0x03, 0x03,
                                                            0x00, 0x00, 0x16, 0x00};

void ReadReply(UsbconState& u);
void ShowReply(const UsbconState& u, std::int32_t count);
void ReadSerialNumber(UsbconState& u);

} // namespace zarvo
