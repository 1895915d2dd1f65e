// usb_tap.h - the USB tap: a Zarvo USB printer's traffic as the kernel's usbmon sees it on
// its bus, read with libpcap, out of everyone's way (the program talks to the printer as it
// always does, through usblp or usbfs). Needs root (or read access to /dev/usbmonN) and the
// usbmon module.
//
//   Open()        finds the printer by its serial-number string (the device database), opens
//                 the capture of its bus and, with --pcap, the file for the raw capture;
//                 returns what went wrong, with the fix where there is one
//   Fd()          for poll(): readable when the capture has packets
//   OnReadable()  takes them: the printer's into the transcript (usbmon_decoder.h) and the
//                 --pcap file
//   Failure()     the capture's error once it has failed, else empty
#pragma once

#include "tap_options.h"
#include "usbmon_decoder.h"
#include "zarvo/vp/transcript_writer.h"

#include <memory>
#include <pcap/pcap.h>
#include <string>

namespace zarvo::vp {

class UsbTap {
public:
    UsbTap(const TapOptions& options, TranscriptWriter& transcript)
        : options_(options), transcript_(transcript) {}
    ~UsbTap();
    UsbTap(const UsbTap&) = delete;
    UsbTap& operator=(const UsbTap&) = delete;

    [[nodiscard]] std::string Open();
    int Fd() const { return fd_; }
    void OnReadable();
    const std::string& Failure() const { return failure_; }

private:
    [[nodiscard]] std::string OpenCapture(int bus, int deviceNumber, int serialIndex);
    void OnPacket(const pcap_pkthdr& header, const std::uint8_t* packet);

    const TapOptions& options_;
    TranscriptWriter& transcript_;
    pcap_t* capture_ = nullptr;
    pcap_dumper_t* dump_ = nullptr;
    int fd_ = -1;
    std::unique_ptr<UsbmonDecoder> decoder_;
    std::string failure_;
};

} // namespace zarvo::vp
