// usbmon_decoder.h - what the kernel's usbmon capture of a bus says about one printer: its
// bulk transfers as bytes to and from it, and the answers to the host's status and
// serial-number requests.
//
// Read from a libpcap capture of "usbmonN" (link types DLT_USB_LINUX_MMAPPED and
// DLT_USB_LINUX, <pcap/usb.h>). Bytes to the printer are taken from the submission of a bulk
// OUT transfer, bytes from it from the completion of a bulk IN transfer; a control request
// is matched to its completion by the URB's id. Requests read:
//   GET_PORT_STATUS (printer class, 0xA1 1)        "= status N"
//   GET_DESCRIPTOR of the serial-number string     "= serial-number \"TEXT\"" (its index
//                                                  from the device descriptor)
// A request that failed (a stall) gives nothing; what usbmon cut short gives what it kept.
//
//   UsbmonDecoder(linkType, deviceNumber, serialIndex)
//   Concerns(packet, length)    whether a captured packet is the printer's (for --pcap)
//   Decode(time, packet, length)
//                               the entry it makes, if any, stamped with time
#pragma once

#include "zarvo/vp/transcript_entry.h"

#include <cstdint>
#include <map>
#include <optional>

namespace zarvo::vp {

class UsbmonDecoder {
public:
    UsbmonDecoder(int linkType, int deviceNumber, int serialIndex);

    // false for a link type that is no USB capture of Linux
    bool Knows() const { return headerSize_ > 0; }
    bool Concerns(const std::uint8_t* packet, std::size_t length) const;
    std::optional<TranscriptEntry> Decode(TranscriptTime time, const std::uint8_t* packet,
                                          std::size_t length);

private:
    struct Setup {
        std::uint8_t requestType;
        std::uint8_t request;
        std::uint16_t value;
    };

    std::size_t headerSize_ = 0;
    int deviceNumber_;
    int serialIndex_;
    std::map<std::uint64_t, Setup> submitted_; // control requests waiting for completion
};

} // namespace zarvo::vp
