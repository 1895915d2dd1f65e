// usb_tap.h - the USB tap: a Zarvo USB printer's traffic as the kernel's usbmon sees it on
// its bus, read with libpcap, out of everyone's way (the program talks to the printer as it
// always does, through usblp or usbfs). Needs root (or read access to /dev/usbmonN) and the
// usbmon module. A printer unplugged and plugged in again (switched off and on) comes back at
// another device number, perhaps on another bus: the tap follows it by its serial-number
// string, through the kernel's device events, and says on standard error when it goes and
// when it is back.
//
//   Open()        finds the printer by its serial-number string (the device database), opens
//                 the capture of its bus and, with --pcap, the file for the raw capture;
//                 returns what went wrong, with the fix where there is one
//   AddPollFds(fds), OnPolled(fds)
//                 the tap inside the caller's poll(): its kPollFds descriptors (the capture,
//                 readable when it has packets, and the device events), and what to do with
//                 their result: the printer's packets into the transcript (usbmon_decoder.h)
//                 and the --pcap file, its plugs followed
//   Failure()     the capture's error once it has failed, else empty
#pragma once

#include "tap_options.h"
#include "usbmon_decoder.h"
#include "zarvo/devices/device_events.h"
#include "zarvo/vp/transcript_writer.h"

#include <memory>
#include <pcap/pcap.h>
#include <poll.h>
#include <string>
#include <vector>

namespace zarvo::vp {

class UsbTap {
public:
    enum { kCaptureFd, kEventsFd, kPollFds };

    UsbTap(const TapOptions& options, TranscriptWriter& transcript)
        : options_(options), transcript_(transcript) {}
    ~UsbTap();
    UsbTap(const UsbTap&) = delete;
    UsbTap& operator=(const UsbTap&) = delete;

    [[nodiscard]] std::string Open();
    void AddPollFds(std::vector<pollfd>& fds) const;
    void OnPolled(const pollfd* fds);
    const std::string& Failure() const { return failure_; }

private:
    // The capture of the printer's bus, its packets decoded for this device number.
    [[nodiscard]] std::string Watch(const devices::DeviceIdentity& printer);
    [[nodiscard]] std::string OpenCapture(int bus);
    [[nodiscard]] std::string OpenDump();
    void OnReadable();
    void OnDeviceEvents();
    // Whether the printer is the plug the capture decodes now.
    bool IsWatched(const devices::DeviceIdentity& printer) const;
    void OnPacket(const pcap_pkthdr& header, const std::uint8_t* packet);

    const TapOptions& options_;
    TranscriptWriter& transcript_;
    pcap_t* capture_ = nullptr;
    pcap_dumper_t* dump_ = nullptr;
    int fd_ = -1;
    int bus_ = -1;
    int deviceNumber_ = -1; // -1 while the printer is unplugged
    std::unique_ptr<UsbmonDecoder> decoder_;
    std::unique_ptr<devices::DeviceEvents> events_; // null where the system gives none
    std::string failure_;
};

} // namespace zarvo::vp
