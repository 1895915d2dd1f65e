/*
 * Turns raw usbmon packets of one device address into transcript entries. The link type given at
 * construction fixes the header size, on which each later check and data offset rests. Bulk
 * packets are decoded on their own, but a control answer needs two: the submission leaves its
 * setup in submitted_, and the completion with the same id takes it out. Packets therefore have to
 * be decoded in capture order.
 */
#include "usbmon_decoder.h"

#include <cstring>
#include <pcap/dlt.h>
#include <pcap/usb.h>

namespace zarvo::vp {
namespace {

using Kind = TranscriptEntry::Kind;

constexpr std::uint8_t kStandardIn = 0x80, kClassInInterface = 0xA1;
constexpr std::uint8_t kGetDescriptor = 6, kGetPortStatus = 1;
constexpr std::uint8_t kStringDescriptor = 3;

// The fields both link types share, at the same places (the mmapped header only adds some).
pcap_usb_header HeaderOf(const std::uint8_t* packet) {
    pcap_usb_header header;
    // Copied, because a packet's bytes need not be aligned for the struct.
    std::memcpy(&header, packet, sizeof header);
    return header;
}

// A string descriptor's UTF-16LE text; other than ASCII as '?'.
std::string StringOf(const std::uint8_t* data, std::size_t length) {
    std::string text;
    if (length < 2 || data[1] != kStringDescriptor) {
        return text;
    }
    // Byte 0 is the descriptor's own length, and the captured length may be shorter. For 06 03 41
    // 00 42 00 the end is 6, and the units at 2 and 4 give "AB"; half a unit at the end is
    // dropped.
    const std::size_t end = std::min<std::size_t>(length, data[0]);
    for (std::size_t i = 2; i + 1 < end; i += 2) {
        const unsigned unit = data[i] | (data[i + 1] << 8);
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return text;
}

} // namespace

// With another link type headerSize_ stays 0, and Concerns then refuses every packet.
UsbmonDecoder::UsbmonDecoder(int linkType, int deviceNumber, int serialIndex)
    : deviceNumber_(deviceNumber), serialIndex_(serialIndex) {
    if (linkType == DLT_USB_LINUX_MMAPPED) {
        headerSize_ = sizeof(pcap_usb_header_mmapped);
    } else if (linkType == DLT_USB_LINUX) {
        headerSize_ = sizeof(pcap_usb_header);
    }
}

bool UsbmonDecoder::Concerns(const std::uint8_t* packet, std::size_t length) const {
    // The length is checked before the header is read; Decode also relies on it, as length -
    // headerSize_ would otherwise wrap around.
    return headerSize_ > 0 && length >= headerSize_ &&
           HeaderOf(packet).device_address == deviceNumber_;
}

std::optional<TranscriptEntry>
UsbmonDecoder::Decode(TranscriptTime time, const std::uint8_t* packet, std::size_t length) {
    if (!Concerns(packet, length)) {
        return std::nullopt;
    }
    const pcap_usb_header header = HeaderOf(packet);
    const std::uint8_t* data = packet + headerSize_;
    // With a 64-byte header, a packet captured at 80 bytes that claims 100 of data gives 16.
    const std::size_t dataLength = std::min<std::size_t>(header.data_len, length - headerSize_);
    const bool in = header.endpoint_number & URB_TRANSFER_IN;
    TranscriptEntry entry;
    entry.time = time;

    if (header.transfer_type == URB_BULK) {
        const bool carries = in ? header.event_type == URB_COMPLETE && header.status == 0
                                : header.event_type == URB_SUBMIT;
        if (!carries || dataLength == 0) {
            return std::nullopt;
        }
        entry.kind = in ? Kind::FromPrinter : Kind::ToPrinter;
        entry.bytes.assign(data, data + dataLength);
        return entry;
    }
    if (header.transfer_type != URB_CONTROL) {
        return std::nullopt;
    }
    if (header.event_type == URB_SUBMIT) {
        // A setup_flag of 0 means that the setup bytes are present. A reused id overwrites its old
        // entry.
        if (header.setup_flag == 0) {
            submitted_[header.id] = {header.setup.bmRequestType, header.setup.bRequest,
                                     header.setup.wValue};
        }
        return std::nullopt;
    }
    const auto found = submitted_.find(header.id);
    if (found == submitted_.end()) {
        return std::nullopt;
    }
    const Setup setup = found->second;
    // Erased before the checks, so a failed request leaves nothing behind.
    submitted_.erase(found);
    if (header.event_type != URB_COMPLETE || header.status != 0 || dataLength == 0) {
        return std::nullopt;
    }
    if (setup.requestType == kClassInInterface && setup.request == kGetPortStatus) {
        entry.kind = Kind::Status;
        entry.status = data[0];
        return entry;
    }
    if (setup.requestType == kStandardIn && setup.request == kGetDescriptor &&
        setup.value == ((kStringDescriptor << 8) | serialIndex_)) {
        entry.kind = Kind::SerialNumber;
        entry.serialNumber = StringOf(data, dataLength);
        return entry;
    }
    return std::nullopt;
}

} // namespace zarvo::vp
