// What usbmon captured of a bus (the tap's USB side, live or from --pcap), packet by packet:
// the decoder makes entries only of the printer's own packets, its bytes are those the
// packet carried, a serial number comes out as ASCII, and each entry is written as a
// transcript line that reads back as the same entry.
//
// Input: one byte for the link type, the printer's device number and its serial string's
// index, then packets, each after two bytes of its length (little-endian).
#include "fuzz_check.h"
#include "usbmon_decoder.h"
#include "zarvo/vp/transcript_entry.h"

#include <algorithm>
#include <pcap/dlt.h>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;
using Kind = vp::TranscriptEntry::Kind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool mmapped = (data[0] & 1) != 0;
    const int device = (data[0] >> 1) & 7;
    const int serialIndex = (data[0] >> 4) & 3;
    vp::UsbmonDecoder decoder(mmapped ? DLT_USB_LINUX_MMAPPED : DLT_USB_LINUX, device, serialIndex);
    Check(decoder.Knows(), "both link types of Linux USB captures are known");
    const std::size_t header = mmapped ? 64 : 48;

    const vp::TranscriptTime time{std::chrono::seconds(1798000000)};
    for (std::size_t at = 1; at + 2 <= size;) {
        const std::size_t length =
            std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        const std::uint8_t* packet = data + at + 2;
        at += 2 + length;
        const bool concerns = decoder.Concerns(packet, length);
        const auto entry = decoder.Decode(time, packet, length);
        if (!entry) {
            continue;
        }
        Check(concerns && length >= header, "an entry only from the printer's own packets");
        const std::span<const std::uint8_t> carried(packet + header, length - header);
        switch (entry->kind) {
        case Kind::ToPrinter:
        case Kind::FromPrinter:
            Check(!entry->bytes.empty() && entry->bytes.size() <= carried.size() &&
                      std::equal(entry->bytes.begin(), entry->bytes.end(), carried.begin()),
                  "a burst's bytes are those the packet carried");
            break;
        case Kind::Status:
            Check(!carried.empty() && entry->status == carried[0],
                  "a status is the byte the printer answered");
            break;
        case Kind::SerialNumber:
            Check(std::all_of(entry->serialNumber.begin(), entry->serialNumber.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
                  "a serial number in ASCII");
            break;
        case Kind::Line:
            Check(false, "no line settings from a USB capture");
            break;
        }
        for (const bool json : {false, true}) {
            vp::TranscriptEntry back;
            Check(vp::ParseEntry(vp::FormatEntry(*entry, json), back).empty(),
                  "the entry is written as a transcript line that parses");
            Check(back.kind == entry->kind && back.bytes == entry->bytes &&
                      back.status == entry->status && back.serialNumber == entry->serialNumber,
                  "the line reads back as the entry");
        }
    }
    return 0;
}
