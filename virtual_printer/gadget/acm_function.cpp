#include "acm_function.h"

#include <cerrno>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <limits>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>

namespace zarvo::vp {
namespace {

// CDC class requests to the communications interface.
enum : std::uint8_t {
    kSetLineCoding = 0x20,
    kGetLineCoding = 0x21,
    kSetControlLineState = 0x22,
    kSendBreak = 0x23,
};
// A whole number of packets at both speeds: 64 of 64 bytes, or 8 of 512.
constexpr std::size_t kTransferSize = 4096;

// The descriptors of one speed: the interface, a filler and its three endpoints, in endpoint file
// order (ep1 notification, ep2 bulk IN, ep3 bulk OUT).
struct __attribute__((packed)) SpeedDescriptors {
    usb_interface_descriptor interface;
    // cdc_acm refuses an interface with no descriptor of its own after it, and FunctionFS
    // refuses the CDC ones; an OTG descriptor without HNP or SRP passes both (cdc_acm skips
    // it) and changes nothing else.
    usb_otg_descriptor filler;
    // This is the 7-byte form of the endpoint descriptor. The kernel's full struct has two more
    // bytes for audio, which would shift everything after it.
    usb_endpoint_descriptor_no_audio notify;
    usb_endpoint_descriptor_no_audio bulkIn;
    usb_endpoint_descriptor_no_audio bulkOut;
};

// An endpoint address holds its number in the low bits and its direction in the top one, so the
// three are 0x81, 0x82 and 0x03. Both speeds must describe the same endpoints; only packet size
// and polling interval may differ. Fields of more than one byte are little-endian in USB, hence
// htole16.
SpeedDescriptors Descriptors(std::uint16_t bulkPacket, std::uint8_t notifyInterval) {
    SpeedDescriptors d{};
    // The 3 is the number of endpoints and must match the endpoint descriptors that follow the
    // filler.
    d.interface = {USB_DT_INTERFACE_SIZE,          USB_DT_INTERFACE,    0, 0, 3, USB_CLASS_COMM,
                   2 /* abstract control model */, 1 /* AT commands */, 0};
    d.filler = {sizeof d.filler, USB_DT_OTG, 0};
    d.notify = {USB_DT_ENDPOINT_SIZE,  USB_DT_ENDPOINT, 1 | USB_DIR_IN,
                USB_ENDPOINT_XFER_INT, htole16(16),     notifyInterval};
    d.bulkIn = {USB_DT_ENDPOINT_SIZE,   USB_DT_ENDPOINT,     2 | USB_DIR_IN,
                USB_ENDPOINT_XFER_BULK, htole16(bulkPacket), 0};
    d.bulkOut = {USB_DT_ENDPOINT_SIZE,   USB_DT_ENDPOINT,     3 | USB_DIR_OUT,
                 USB_ENDPOINT_XFER_BULK, htole16(bulkPacket), 0};
    return d;
}

// Written to ep0 as it lies in memory, so it must have no padding. The counts and the descriptors
// stand in the same order, full speed before high speed.
struct __attribute__((packed)) DescriptorBlob {
    usb_functionfs_descs_head_v2 head;
    __le32 fullSpeedCount;
    __le32 highSpeedCount;
    SpeedDescriptors fullSpeed;
    SpeedDescriptors highSpeed;
};

// Both counts in the head stay zero: the function has no strings, which fits the string index 0 in
// its interface descriptor. FunctionFS still expects this block before it offers the endpoint
// files.
struct __attribute__((packed)) StringBlob {
    usb_functionfs_strings_head head;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

} // namespace

std::string AcmFunction::Start(const std::string& instance) {
    mountPoint_ = "/run/zarvo-ffs-" + instance;
    ::mkdir(mountPoint_.c_str(), 0700);
    if (::mount(instance.c_str(), mountPoint_.c_str(), "functionfs", 0, nullptr) != 0) {
        const int failure = errno;
        ::rmdir(mountPoint_.c_str());
        mountPoint_.clear();
        return "cannot mount functionfs for " + instance + " at /run/zarvo-ffs-" + instance + ": " +
               std::strerror(failure) + (failure == ENODEV ? " (modprobe usb_f_fs)" : "");
    }
    ep0_ = ::open((mountPoint_ + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
    DescriptorBlob descriptors{};
    descriptors.head.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    descriptors.head.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    descriptors.head.length = htole32(sizeof descriptors);
    descriptors.fullSpeedCount = htole32(5);
    descriptors.highSpeedCount = htole32(5);
    descriptors.fullSpeed = Descriptors(64, 10); // 10 ms
    descriptors.highSpeed = Descriptors(512, 8); // 2^(8-1) x 125 us = 16 ms
    StringBlob strings{};
    strings.head.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
    strings.head.length = htole32(sizeof strings);
    if (ep0_ < 0 || !WriteAll(ep0_, &descriptors, sizeof descriptors) ||
        !WriteAll(ep0_, &strings, sizeof strings)) {
        return "cannot give the serial function its descriptors: " +
               std::string(std::strerror(errno));
    }
    // Non-blocking: a transfer submitted while the function is disabled is refused at once,
    // where it would otherwise hold the whole face until the host enabled it again.
    bulkIn_ = ::open((mountPoint_ + "/ep2").c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    bulkOut_ = ::open((mountPoint_ + "/ep3").c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (bulkIn_ < 0 || bulkOut_ < 0 || eventFd_ < 0 || ::syscall(SYS_io_setup, 4, &aio_) != 0) {
        return "cannot open the serial function's endpoints: " + std::string(std::strerror(errno));
    }
    reading_.buffer.resize(kTransferSize);
    return {};
}

void AcmFunction::Stop() {
    // The context goes first, because transfers in flight still use the buffers and the event
    // descriptor. Every handle returns to its empty value, so a second call, such as the
    // destructor's after an explicit one, finds nothing to do.
    if (aio_ != 0) {
        ::syscall(SYS_io_destroy, aio_); // cancels and waits for what is in flight
        aio_ = 0;
    }
    for (int* fd : {&bulkIn_, &bulkOut_, &eventFd_, &ep0_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    // A mount with open files is busy, so the descriptors above have to be closed before this.
    if (!mountPoint_.empty()) {
        ::umount(mountPoint_.c_str());
        ::rmdir(mountPoint_.c_str());
        mountPoint_.clear();
    }
}

void AcmFunction::HandleEp0() {
    usb_functionfs_event events[4];
    // One read brings up to four whole events; the division below turns the bytes into their
    // number.
    const ssize_t got = ::read(ep0_, events, sizeof events);
    if (got <= 0) {
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof events[0]; ++i) {
        switch (events[i].type) {
        case FUNCTIONFS_ENABLE:
            // Set before Submit, which does nothing while the function is disabled.
            enabled_ = true;
            Submit();
            break;
        case FUNCTIONFS_DISABLE:
        case FUNCTIONFS_UNBIND:
            // The transfers in flight end with an error; what was queued is lost, as on a
            // pulled cable.
            enabled_ = false;
            queued_.clear();
            break;
        case FUNCTIONFS_SETUP:
            Setup(events[i].u.setup);
            break;
        default:
            break;
        }
    }
}

Ep0Step Ep0StepFor(const usb_ctrlrequest& request) {
    const std::uint16_t length = le16toh(request.wLength);
    const bool toHost = (request.bRequestType & USB_DIR_IN) != 0;
    const bool classRequest = (request.bRequestType & USB_TYPE_MASK) == USB_TYPE_CLASS;
    Ep0Step step;
    if (classRequest && request.bRequest == kSetLineCoding && !toHost &&
        length == std::tuple_size_v<LineCoding>) {
        step.kind = Ep0Step::Kind::TakeLineCoding;
    } else if (classRequest && request.bRequest == kGetLineCoding && toHost) {
        step.kind = Ep0Step::Kind::GiveLineCoding;
        step.length = std::min<std::size_t>(length, std::tuple_size_v<LineCoding>);
    } else if (classRequest &&
               (request.bRequest == kSetControlLineState || request.bRequest == kSendBreak) &&
               !toHost && length == 0) {
        step.kind = Ep0Step::Kind::StatusStage;
        if (request.bRequest == kSetControlLineState) {
            step.controlLines = le16toh(request.wValue);
        }
    } else {
        step.kind = Ep0Step::Kind::Stall;
        step.toHost = toHost;
    }
    return step;
}

void AcmFunction::Setup(const usb_ctrlrequest& request) {
    const Ep0Step step = Ep0StepFor(request);
    switch (step.kind) {
    case Ep0Step::Kind::TakeLineCoding: {
        LineCoding coding;
        if (::read(ep0_, coding.data(), coding.size()) == static_cast<ssize_t>(coding.size())) {
            lineCoding_ = coding;
        }
        return;
    }
    case Ep0Step::Kind::GiveLineCoding:
        WriteAll(ep0_, lineCoding_.data(), step.length);
        return;
    case Ep0Step::Kind::StatusStage: {
        if (step.controlLines) {
            controlLines_ = *step.controlLines;
        }
        [[maybe_unused]] const ssize_t status = ::read(ep0_, nullptr, 0); // the status stage
        return;
    }
    case Ep0Step::Kind::Stall:
        break;
    }
    // Anything else stalls: the wrong direction on ep0 halts it, so its failure is the point.
    [[maybe_unused]] const ssize_t stalled =
        step.toHost ? ::read(ep0_, nullptr, 0) : ::write(ep0_, nullptr, 0);
}

// From a successful submit until its completion the kernel uses the buffer, which must not be
// resized or replaced while busy is set. aio_data carries the transfer's address, by which
// HandleTransfers finds it again, and IOCB_FLAG_RESFD makes the event descriptor readable at the
// end. A refused submit leaves busy false, so a later Submit can try again.
bool AcmFunction::SubmitOne(Transfer& transfer, int fd, std::uint16_t opcode, std::size_t length) {
    transfer.control = {};
    transfer.control.aio_fildes = static_cast<std::uint32_t>(fd);
    transfer.control.aio_lio_opcode = opcode;
    transfer.control.aio_buf = reinterpret_cast<std::uint64_t>(transfer.buffer.data());
    transfer.control.aio_nbytes = length;
    transfer.control.aio_flags = IOCB_FLAG_RESFD;
    transfer.control.aio_resfd = static_cast<std::uint32_t>(eventFd_);
    transfer.control.aio_data = reinterpret_cast<std::uint64_t>(&transfer);
    iocb* list[1] = {&transfer.control};
    transfer.busy = ::syscall(SYS_io_submit, aio_, 1, list) == 1;
    return transfer.busy;
}

void AcmFunction::Submit() {
    if (!enabled_) {
        return;
    }
    // A hold stops only the reading; answers to the host still go out below.
    if (!reading_.busy && !holding_) {
        SubmitOne(reading_, bulkOut_, IOCB_CMD_PREAD, reading_.buffer.size());
    }
    if (!writing_.busy && !queued_.empty()) {
        // The bytes are copied so that queued_ can grow while the transfer runs. It is emptied
        // only once the kernel has accepted the copy.
        writing_.buffer.assign(queued_.begin(), queued_.end());
        if (SubmitOne(writing_, bulkIn_, IOCB_CMD_PWRITE, writing_.buffer.size())) {
            queued_.clear();
        }
    }
}

void AcmFunction::HandleTransfers(std::vector<std::uint8_t>& received) {
    std::uint64_t count = 0;
    // Reading sets the event counter back to zero; otherwise poll would return at once from then
    // on. The count itself is not needed.
    if (::read(eventFd_, &count, sizeof count) != sizeof count) {
        return;
    }
    // Two entries are enough, as reading_ and writing_ have at most one transfer each in flight.
    io_event done[2];
    timespec noWait{0, 0};
    const long finished = ::syscall(SYS_io_getevents, aio_, 0, 2, done, &noWait);
    for (long i = 0; i < finished; ++i) {
        auto* transfer = reinterpret_cast<Transfer*>(done[i].data);
        transfer->busy = false;
        if (done[i].res == -ESHUTDOWN || done[i].res == -ECONNRESET) {
            enabled_ = false; // the host or the controller went; ep0 tells when it is back
        }
        // res is the number of bytes moved or a negative errno. If 64 of 100 bytes were written,
        // the last 36 return to the front of queued_, ahead of answers queued meanwhile.
        if (transfer == &reading_ && done[i].res > 0) {
            received.insert(received.end(), reading_.buffer.begin(),
                            reading_.buffer.begin() + done[i].res);
        } else if (transfer == &writing_ && done[i].res >= 0 &&
                   static_cast<std::size_t>(done[i].res) < writing_.buffer.size()) {
            // A short write: the rest goes first next time.
            queued_.insert(queued_.begin(), writing_.buffer.begin() + done[i].res,
                           writing_.buffer.end());
        }
    }
    Submit();
}

// A read already in flight when the hold begins still completes through HandleTransfers; the next
// one waits until the hold ends.
void AcmFunction::SetHolding(bool holding) {
    holding_ = holding;
    Submit();
}

void AcmFunction::Queue(std::span<const std::uint8_t> bytes) {
    queued_.insert(queued_.end(), bytes.begin(), bytes.end());
    Submit();
}

std::optional<LineSettings> AcmFunction::HostLineSettings() const {
    return LineSettingsOf(lineCoding_);
}

// For example 19200 baud is 0x4B00, so with odd parity, 7 data bits and one stop bit the bytes are
// 00 4B 00 00 00 01 07.
LineCoding LineCodingOf(const LineSettings& settings) {
    const auto rate = static_cast<std::uint32_t>(settings.baud);
    const std::uint8_t parity = settings.parity == Parity::Odd    ? 1
                                : settings.parity == Parity::Even ? 2
                                                                  : 0;
    return {static_cast<std::uint8_t>(rate),
            static_cast<std::uint8_t>(rate >> 8),
            static_cast<std::uint8_t>(rate >> 16),
            static_cast<std::uint8_t>(rate >> 24),
            settings.stopBits == 2 ? std::uint8_t{2} : std::uint8_t{0},
            parity,
            static_cast<std::uint8_t>(settings.dataBits)};
}

std::optional<LineSettings> LineSettingsOf(const LineCoding& coding) {
    const auto rate = static_cast<std::uint32_t>(coding[0] | coding[1] << 8 | coding[2] << 16 |
                                                 static_cast<std::uint32_t>(coding[3]) << 24);
    static constexpr Parity kParity[] = {Parity::None, Parity::Odd, Parity::Even};
    const std::uint8_t stopBits = coding[4];
    const std::uint8_t parity = coding[5];
    const std::uint8_t dataBits = coding[6];
    if (rate == 0 || rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        (stopBits != 0 && stopBits != 2) || parity > 2 || (dataBits != 7 && dataBits != 8)) {
        return std::nullopt;
    }
    return LineSettings{static_cast<int>(rate), kParity[parity], dataBits, stopBits == 2 ? 2 : 1};
}

} // namespace zarvo::vp
