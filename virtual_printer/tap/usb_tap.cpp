/*
 * Picks one USB printer by its serial number, captures the usbmon interface of its bus with
 * libpcap and turns its packets into transcript entries. Open has to succeed before the caller
 * polls, since the handlers use the capture and the decoder it makes. From then on two descriptors
 * drive the work: packets pass through the decoder to the transcript, and device events replace
 * the decoder when the printer goes or comes back. bus_ and deviceNumber_ hold the plug being
 * decoded. An error after Open is kept in failure_, as the handlers return nothing.
 */
#include "usb_tap.h"

#include "zarvo/devices/device_list.h"
#include "zarvo/files/output_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr const char* kPrefix = "zarvo-virtual-printer tap: ";
// Room for the largest bulk transfer the kit makes (64 KiB) and usbmon's header.
constexpr int kSnapLength = 64 * 1024 + 64;
constexpr int kSerialIndexDefault = 3;

// The serial-number string's index in the device descriptor (its byte 16), as sysfs keeps it.
int SerialIndexOf(const std::string& syspath) {
    std::ifstream descriptors(syspath + "/descriptors", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(descriptors)), {});
    // A file that cannot be read gives no bytes, so it falls back to the default index, as does
    // one of 16 bytes or fewer. The cast keeps a byte above 127 from turning negative.
    return bytes.size() > 16 ? static_cast<unsigned char>(bytes[16]) : kSerialIndexDefault;
}

TranscriptTime TimeOf(const timeval& stamp) {
    return TranscriptTime(std::chrono::seconds(stamp.tv_sec) +
                          std::chrono::microseconds(stamp.tv_usec));
}

// Open and OnDeviceEvents read device.usb with no check but this one, so the test for a value has
// to stay.
bool IsPrinter(const devices::DeviceIdentity& device) {
    return device.kind == devices::DeviceKind::UsbPrinter && device.usb.has_value();
}

} // namespace

UsbTap::~UsbTap() {
    // Either pointer is null when Open stopped early. Closing the dump also writes out what its
    // stream still buffers.
    if (dump_ != nullptr) {
        pcap_dump_close(dump_);
    }
    if (capture_ != nullptr) {
        pcap_close(capture_);
    }
}

std::string UsbTap::Open() {
    const devices::DeviceList list = devices::ListDevices();
    if (list.reason) {
        return "cannot read the device database: " + list.reason.message();
    }
    std::string found;
    for (const devices::DeviceIdentity& device : list.devices) {
        if (!IsPrinter(device)) {
            continue;
        }
        if (device.usb->serial == options_.usbSerial) {
            if (std::string why = Watch(device); !why.empty()) {
                return why;
            }
            // The dump takes its header from the capture, so Watch has to come first.
            if (std::string why = OpenDump(); !why.empty()) {
                return why;
            }
            // Without the events the tap still watches; it cannot follow a plug.
            std::error_code reason;
            events_ = devices::OpenDeviceEvents(reason);
            std::fprintf(stderr, "%swatching the printer %s, device %d on bus %d\n", kPrefix,
                         options_.usbSerial.c_str(), device.usb->deviceNumber,
                         device.usb->busNumber);
            return {};
        }
        found += (found.empty() ? "" : ", ") + device.usb->serial;
    }
    return "no Zarvo USB printer has the serial number " + options_.usbSerial +
           (found.empty() ? " (none is attached)" : " (attached: " + found + ")");
}

std::string UsbTap::Watch(const devices::DeviceIdentity& printer) {
    // A return on the same bus keeps the open capture: device 5 on bus 1 that comes back as device
    // 6 needs only a new decoder, while a return on bus 2 needs usbmon2 opened.
    if (capture_ == nullptr || printer.usb->busNumber != bus_) {
        if (std::string why = OpenCapture(printer.usb->busNumber); !why.empty()) {
            return why;
        }
    }
    deviceNumber_ = printer.usb->deviceNumber;
    // A fresh decoder also forgets the control requests of the earlier plug that never completed.
    decoder_ = std::make_unique<UsbmonDecoder>(pcap_datalink(capture_), deviceNumber_,
                                               SerialIndexOf(printer.syspath));
    if (!decoder_->Knows()) {
        return "usbmon" + std::to_string(bus_) + " gives no USB capture of Linux (link type " +
               std::to_string(pcap_datalink(capture_)) + ")";
    }
    return {};
}

std::string UsbTap::OpenCapture(int bus) {
    if (capture_ != nullptr) {
        pcap_close(capture_);
        // The descriptor belonged to the closed capture; at -1 poll() passes over it should the
        // new capture fail to open.
        fd_ = -1;
    }
    bus_ = bus;
    const std::string name = "usbmon" + std::to_string(bus);
    char error[PCAP_ERRBUF_SIZE] = "";
    capture_ = pcap_create(name.c_str(), error);
    if (capture_ == nullptr) {
        return "cannot capture " + name + ": " + error;
    }
    // libpcap takes the snapshot length and immediate mode only before pcap_activate.
    pcap_set_snaplen(capture_, kSnapLength);
    pcap_set_immediate_mode(capture_, 1); // each packet at once, not when a buffer fills
    const int activated = pcap_activate(capture_);
    if (activated == PCAP_ERROR_PERM_DENIED) {
        return "cannot capture " + name + ": " + pcap_geterr(capture_) +
               "; usbmon is root's: run the tap as root";
    }
    if (activated == PCAP_ERROR_NO_SUCH_DEVICE) {
        return "cannot capture " + name + ": " + pcap_geterr(capture_) +
               "; load the kernel's usbmon: sudo modprobe usbmon";
    }
    // Results above 0 are warnings, and the capture works. After a failure the handle stays in
    // capture_, where pcap_geterr can read it and the destructor closes it.
    if (activated < 0) {
        return "cannot capture " + name + ": " + pcap_geterr(capture_);
    }
    // OnReadable also runs on an unplug, when poll() has not said that packets wait; a blocking
    // capture could hold up the caller there.
    if (pcap_setnonblock(capture_, 1, error) != 0 || (fd_ = pcap_get_selectable_fd(capture_)) < 0) {
        return "cannot wait for " + name + ": " + error;
    }
    return {};
}

std::string UsbTap::OpenDump() {
    if (options_.pcapPath.empty()) {
        return {};
    }
    const files::OutputFile file =
        files::OpenOutputFile(options_.pcapPath, files::WriteMode::kTruncate);
    if (file.fd < 0) {
        return "cannot write " + options_.pcapPath + ": " + file.reason;
    }
    std::FILE* stream = ::fdopen(file.fd, "wb");
    // The file's header takes the capture's link type and length, which every bus's share.
    dump_ = stream != nullptr ? pcap_dump_fopen(capture_, stream) : nullptr;
    if (dump_ == nullptr) {
        // Once fdopen has succeeded the stream owns the descriptor and fclose closes both; the
        // bare descriptor is closed only when there is no stream.
        stream != nullptr ? std::fclose(stream) : ::close(file.fd);
        return "cannot write " + options_.pcapPath + ": " + pcap_geterr(capture_);
    }
    return {};
}

void UsbTap::AddPollFds(std::vector<pollfd>& fds) const {
    // The order has to match kCaptureFd and kEventsFd, by which OnPolled indexes. poll() skips a
    // negative descriptor and sets its revents to 0.
    fds.push_back({fd_, POLLIN, 0});
    fds.push_back({events_ ? events_->Fd() : -1, POLLIN, 0});
}

// fds points at the first of the tap's own entries, which need not be the start of the caller's
// list. Packets go before events, so that they meet the decoder of the plug they came from.
void UsbTap::OnPolled(const pollfd* fds) {
    if (fds[kCaptureFd].revents & POLLIN) {
        OnReadable();
    }
    if (fds[kEventsFd].revents & POLLIN) {
        OnDeviceEvents();
    }
}

void UsbTap::OnReadable() {
    // libpcap takes a plain function pointer, so the lambda captures nothing and gets the object
    // through the user argument.
    const int got = pcap_dispatch(
        capture_, -1,
        [](u_char* self, const pcap_pkthdr* header, const u_char* packet) {
            reinterpret_cast<UsbTap*>(self)->OnPacket(*header, packet);
        },
        reinterpret_cast<u_char*>(this));
    if (got < 0 && failure_.empty()) {
        failure_ = pcap_geterr(capture_);
    }
    if (dump_ != nullptr) {
        pcap_dump_flush(dump_);
    }
}

bool UsbTap::IsWatched(const devices::DeviceIdentity& printer) const {
    return printer.usb->deviceNumber == deviceNumber_ && printer.usb->busNumber == bus_;
}

// The printer by its serial-number string: gone at its device number, back at another.
void UsbTap::OnDeviceEvents() {
    for (const devices::DeviceEvent& event : events_->Take()) {
        const devices::DeviceIdentity& device = event.device;
        if (!IsPrinter(device) || device.usb->serial != options_.usbSerial) {
            continue;
        }
        if (event.change == devices::DeviceChange::Removed) {
            if (IsWatched(device)) {
                // This has to run before the decoder is replaced, as the new one would turn the
                // printer's last packets away.
                OnReadable(); // what the capture has of it before it went
                transcript_.Flush();
                deviceNumber_ = -1;
                // No packet has the address -1, so this decoder accepts nothing, yet OnPacket can
                // go on using decoder_ without a null check. bus_ stays as it is, which lets Watch
                // reuse the capture.
                decoder_ = std::make_unique<UsbmonDecoder>(pcap_datalink(capture_), -1, 0);
                std::fprintf(stderr, "%sthe printer %s went away; the tap waits for it\n", kPrefix,
                             options_.usbSerial.c_str());
            }
            continue;
        }
        if (IsWatched(device)) {
            continue; // the same plug, told again
        }
        if (std::string why = Watch(device); !why.empty()) {
            failure_ = why;
            return;
        }
        std::fprintf(stderr, "%sthe printer %s is back, device %d on bus %d\n", kPrefix,
                     options_.usbSerial.c_str(), deviceNumber_, bus_);
    }
}

void UsbTap::OnPacket(const pcap_pkthdr& header, const std::uint8_t* packet) {
    if (!decoder_->Concerns(packet, header.caplen)) {
        return;
    }
    // The dump comes before decoding, so it also gets the printer's packets that make no entry,
    // such as the submission of a bulk IN transfer.
    if (dump_ != nullptr) {
        pcap_dump(reinterpret_cast<u_char*>(dump_), &header, packet);
    }
    const auto entry = decoder_->Decode(TimeOf(header.ts), packet, header.caplen);
    if (!entry) {
        return;
    }
    if (entry->IsBytes()) {
        transcript_.BytesAt(entry->kind, entry->bytes, entry->time);
    } else {
        transcript_.EventAt(*entry);
    }
}

} // namespace zarvo::vp
