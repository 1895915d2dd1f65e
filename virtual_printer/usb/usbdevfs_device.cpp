/*
 * Plays the kernel's side of usbfs for client programs, with a VirtualUsbPrinter behind it. Each
 * ioctl enters at OnIoctl, which takes the shared lock, lets Handle do the work, then brings the
 * driver link and the replay timer up to date. A submitted URB either waits in a read or write
 * queue or ends at once; Finish gives it to a reap already blocked or parks it in finished_ for a
 * later one. The queues own references to umockdev's objects, so an entry must stay queued until
 * its answer is written. Attach comes first, since it makes the FIFO that signals completions.
 */
#include "usbdevfs_device.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

// What this usbfs offers libusb: zero-length packets, bulk transfers split into 16 KiB URBs
// that continue each other, no packet size limit.
constexpr std::uint32_t kCapabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
constexpr long kHighSpeed = 3; // USB_SPEED_HIGH
// A control URB's buffer begins with this setup packet; the data stage follows it in the same
// buffer.
constexpr std::size_t kSetupSize = 8;

// Views the resolved bytes in place, so status and length written through it land in umockdev's
// copy of the client's URB.
usbdevfs_urb* UrbOf(UMockdevIoctlData* data) {
    return reinterpret_cast<usbdevfs_urb*>(data->data);
}

// The memory an ioctl's pointer argument points to, `length` bytes of it.
GObjectPtr<UMockdevIoctlData> Resolve(UMockdevIoctlData* data, std::size_t offset,
                                      std::size_t length) {
    // Any failure becomes null, and the error object is freed here; the ioctl handlers answer null
    // with EFAULT.
    GError* failure = nullptr;
    GObjectPtr<UMockdevIoctlData> resolved(
        umockdev_ioctl_data_resolve(data, offset, length, &failure));
    if (GErrorPtr error{failure}) {
        return nullptr;
    }
    return resolved;
}

// The struct an ioctl argument points to. Its memory lives as long as the argument, which
// keeps its own reference to what it resolved, so ours is given up at once.
template <typename T> T* ResolveStruct(UMockdevIoctlData* arg) {
    const GObjectPtr<UMockdevIoctlData> data = Resolve(arg, 0, sizeof(T));
    return data == nullptr ? nullptr : reinterpret_cast<T*>(data->data);
}

// A reap's argument points to the client's URB pointer; it is set to the reaped URB.
bool HandOver(UMockdevIoctlData* arg, UMockdevIoctlData* urb) {
    // The slot receives the URB's address in the client, so the client gets back the very pointer
    // it submitted.
    const GObjectPtr<UMockdevIoctlData> slot = Resolve(arg, 0, sizeof(void*));
    return slot != nullptr && umockdev_ioctl_data_set_ptr(slot.get(), 0, urb);
}

} // namespace

// Both are kept by reference and used from callbacks, so printer and lock must outlive the device.
UsbdevfsDevice::UsbdevfsDevice(VirtualUsbPrinter& printer, std::mutex& lock)
    : printer_(printer), lock_(lock) {}

// The URBs and reaps still held give up their references as the queues go.
UsbdevfsDevice::~UsbdevfsDevice() {
    // Dropping the reference alone would leave the timer attached to its context, to fire later on
    // a destroyed object.
    if (replayTimer_ != nullptr) {
        g_source_destroy(replayTimer_);
        g_source_unref(replayTimer_);
    }
    // Anything else still holding the handler could go on emitting signals; disconnecting keeps
    // them from reaching this object.
    if (handler_ != nullptr) {
        g_signal_handlers_disconnect_by_data(handler_.get(), this);
    }
    if (fifo_ >= 0) {
        close(fifo_);
    }
}

std::string UsbdevfsDevice::Attach(UMockdevTestbed* testbed, const std::string& devnode,
                                   const std::string& nodeFile) {
    g_mkdir_with_parents(GText(g_path_get_dirname(nodeFile.c_str())).get(), 0755);
    // mkfifo fails on an existing path, so the plain file has to go first; finding none is fine.
    if (unlink(nodeFile.c_str()) != 0 && errno != ENOENT) {
        return "cannot replace " + nodeFile + ": " + std::strerror(errno);
    }
    if (mkfifo(nodeFile.c_str(), 0666) != 0) {
        return "cannot make the FIFO " + nodeFile + ": " + std::strerror(errno);
    }
    // Opening for both reading and writing succeeds without a peer and keeps both ends open.
    // O_NONBLOCK is what ends the loops in SignalCompletions: they run until the FIFO is empty or
    // full.
    fifo_ = open(nodeFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0) {
        return "cannot open " + nodeFile + ": " + std::strerror(errno);
    }
    // Filled before the handler is attached, so a client's first poll finds nothing to reap.
    SignalCompletions(false);

    handler_.reset(umockdev_ioctl_base_new());
    g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler_.get(), "client-vanished", G_CALLBACK(OnVanished), this);
    GError* failure = nullptr;
    const bool attached =
        umockdev_testbed_attach_ioctl(testbed, devnode.c_str(), handler_.get(), &failure);
    const GErrorPtr reason(failure);
    if (!attached) {
        return "cannot serve " + devnode + ": " + (reason ? reason->message : "?");
    }
    return {};
}

// Until this is called interfaceDir_ is empty and ShowDriver does nothing.
void UsbdevfsDevice::ShowDriverAt(const std::string& interfaceDir, const std::string& driversDir) {
    interfaceDir_ = interfaceDir;
    driversDir_ = driversDir;
    ShowDriver();
}

void UsbdevfsDevice::ShowDriver() {
    const InterfaceDriver driver = printer_.Driver();
    // shownDriver_ starts without a value and so equals no driver: the first call always sets up
    // the link, even when the driver is None.
    if (interfaceDir_.empty() || shownDriver_ == driver) {
        return;
    }
    // Noted before the link is made, so a failing symlink is reported once per change of driver
    // and not after every ioctl.
    shownDriver_ = driver;
    const std::string link = interfaceDir_ + "/driver";
    // symlink does not replace an existing link. The result is ignored because there may be none
    // yet.
    unlink(link.c_str());
    if (driver != InterfaceDriver::None) {
        // Relative, as in sysfs: /sys/devices/B-P/B-P:1.0/driver -> /sys/bus/usb/drivers/NAME
        g_mkdir_with_parents((driversDir_ + "/" + DriverName(driver)).c_str(), 0755);
        if (symlink((std::string("../../../bus/usb/drivers/") + DriverName(driver)).c_str(),
                    link.c_str()) != 0) {
            // The tools under test read the driver from here: say why it is missing.
            std::fprintf(stderr, "zarvo-virtual-printer: cannot link %s: %s\n", link.c_str(),
                         std::strerror(errno));
        }
    }
}

// Leaves the FIFO empty when something can be reaped and full when nothing can. Once unplugged it
// stays empty whatever is passed, so that a polling client wakes and learns of ENODEV. fifoFull_
// spares refilling a full FIFO; draining an empty one just ends at the first read.
void UsbdevfsDevice::SignalCompletions(bool pending) {
    std::array<char, 4096> chunk{};
    if (pending || !plugged_) {
        while (read(fifo_, chunk.data(), chunk.size()) > 0) {
        }
        fifoFull_ = false;
    } else if (!fifoFull_) {
        // A chunk of 4096 bytes is PIPE_BUF on Linux, so each write goes in whole or not at all.
        while (write(fifo_, chunk.data(), chunk.size()) > 0) {
        }
        fifoFull_ = true;
    }
}

void UsbdevfsDevice::Unplug() {
    // Cleared first, because Finish signals completions and the FIFO must not be filled again from
    // here on.
    plugged_ = false;
    // URBs fail before the reaps do: a client blocked in a reap gets its first failed URB that
    // way, and only reaps left without one end in ENODEV. URBs parked in finished_ can still be
    // reaped afterwards.
    for (auto* queue : {&waitingReads_, &waitingWrites_}) {
        while (!queue->empty()) {
            Urb urb = std::move(queue->front());
            queue->pop_front();
            Finish(std::move(urb), -ESHUTDOWN, 0);
        }
    }
    for (WaitingReap& reap : waitingReaps_) {
        umockdev_ioctl_client_complete(reap.client.get(), -1, ENODEV);
    }
    waitingReaps_.clear();
    SignalCompletions(true);
}

// Runs one ioctl under the lock, which Handle and all it calls rely on being held.
gboolean UsbdevfsDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<UsbdevfsDevice*>(self);
    std::lock_guard guard(device->lock_);
    bool deferred = false;
    const long result = device->Handle(client, &deferred);
    // A claim, release, detach or attach may just have changed the driver, and a bulk write may
    // have queued replay steps with a delay.
    device->ShowDriver();
    device->ArmReplayTimer();
    if (!deferred) {
        // Splits the kernel-style result into return value and errno: -ENODEV, which is -19,
        // becomes -1 with errno 19, while a speed of 3 passes through as 3.
        umockdev_ioctl_client_complete(client, result < 0 ? -1 : result,
                                       result < 0 ? static_cast<int>(-result) : 0);
    }
    // TRUE marks the ioctl as handled, also when a blocked reap is to be answered later.
    return TRUE;
}

void UsbdevfsDevice::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<UsbdevfsDevice*>(self);
    std::lock_guard guard(device->lock_);
    // Closing the node gives its interface back and drops its URBs, as the kernel does.
    if (device->claimedBy_ == client) {
        device->printer_.Release();
        device->claimedBy_ = nullptr;
    }
    // Erasing an entry drops its references. Left in place, these URBs could take replies meant
    // for the next client.
    for (auto* queue : {&device->waitingReads_, &device->waitingWrites_, &device->finished_}) {
        std::erase_if(*queue, [client](const Urb& urb) { return urb.client.get() == client; });
    }
    std::erase_if(device->waitingReaps_,
                  [client](const WaitingReap& reap) { return reap.client.get() == client; });
    // Other clients may still have finished URBs, so the signal follows what is left in the queue.
    device->SignalCompletions(!device->finished_.empty());
    device->ShowDriver();
}

// Picks the work for one request. Structs are read and answered in the client memory umockdev
// resolved, and an argument that cannot be resolved gives EFAULT.
long UsbdevfsDevice::Handle(UMockdevIoctlClient* client, bool* deferred) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);

    // Reaps come before the plugged check, so that URBs failed by Unplug can still be collected.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        return Reap(client, arg, request == USBDEVFS_REAPURB, deferred);
    }
    if (!plugged_) {
        return -ENODEV;
    }
    switch (request) {
    case USBDEVFS_SUBMITURB:
        return Submit(client, arg);
    case USBDEVFS_DISCARDURB:
        return Discard(client, arg);
    case USBDEVFS_GET_CAPABILITIES: {
        auto* caps = ResolveStruct<std::uint32_t>(arg);
        if (caps == nullptr) {
            return -EFAULT;
        }
        *caps = kCapabilities;
        return 0;
    }
    case USBDEVFS_GET_SPEED:
        return kHighSpeed;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        auto* number = ResolveStruct<std::uint32_t>(arg);
        if (number == nullptr) {
            return -EFAULT;
        }
        if (*number != kPrinterInterface) {
            return -ENOENT;
        }
        if (request == USBDEVFS_CLAIMINTERFACE) {
            // Claiming again is a success for the holder; without this, Claim would answer EBUSY
            // because the interface is already bound to a program.
            if (claimedBy_ == client) {
                return 0;
            }
            const int result = printer_.Claim();
            if (result >= 0) {
                claimedBy_ = client;
            }
            return result;
        }
        // Only the client that claimed the interface may release it; a release from another one
        // leaves the claim alone.
        if (claimedBy_ != client) {
            return -EINVAL;
        }
        claimedBy_ = nullptr;
        return printer_.Release();
    }
    case USBDEVFS_GETDRIVER: {
        auto* query = ResolveStruct<usbdevfs_getdriver>(arg);
        if (query == nullptr) {
            return -EFAULT;
        }
        if (query->interface != kPrinterInterface) {
            return -EINVAL;
        }
        // ENODATA is how usbfs says that no driver is bound, and libusb reads it as such.
        if (printer_.Driver() == InterfaceDriver::None) {
            return -ENODATA;
        }
        std::memset(query->driver, 0, sizeof query->driver);
        std::strcpy(query->driver, DriverName(printer_.Driver()));
        return 0;
    }
    // This request wraps another one aimed at the interface's driver; detach and attach arrive
    // this way.
    case USBDEVFS_IOCTL: {
        auto* command = ResolveStruct<usbdevfs_ioctl>(arg);
        if (command == nullptr) {
            return -EFAULT;
        }
        if (command->ifno != kPrinterInterface) {
            return -EINVAL;
        }
        if (static_cast<unsigned long>(command->ioctl_code) == USBDEVFS_DISCONNECT) {
            // A detach also takes the interface from a program that claimed it. Were claimedBy_
            // kept, a new claim by that client would succeed at the early return above without
            // binding anything.
            if (printer_.Driver() == InterfaceDriver::Program) {
                claimedBy_ = nullptr;
            }
            return printer_.DisconnectDriver();
        }
        if (static_cast<unsigned long>(command->ioctl_code) == USBDEVFS_CONNECT) {
            return printer_.ConnectDriver();
        }
        return -ENOTTY;
    }
    case USBDEVFS_SETINTERFACE: {
        auto* setting = ResolveStruct<usbdevfs_setinterface>(arg);
        if (setting == nullptr) {
            return -EFAULT;
        }
        return setting->interface == kPrinterInterface && setting->altsetting == 0 ? 0 : -EINVAL;
    }
    case USBDEVFS_CONNECTINFO: {
        auto* info = ResolveStruct<usbdevfs_connectinfo>(arg);
        if (info == nullptr) {
            return -EFAULT;
        }
        info->devnum = 0;
        info->slow = 0;
        return 0;
    }
    // Accepted without effect: queued URBs, the waiting reply and the driver binding stay as they
    // are.
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_RESET:
        return 0;
    default:
        return -ENOTTY;
    }
}

// Resolves the URB, then the buffer its pointer field leads to, and bundles both with the client.
// A negative length is stored as 0 here and refused by Accept, which looks at the raw field.
long UsbdevfsDevice::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GObjectPtr<UMockdevIoctlData> urbData = Resolve(arg, 0, sizeof(usbdevfs_urb));
    if (urbData == nullptr) {
        return -EFAULT;
    }
    usbdevfs_urb* urb = UrbOf(urbData.get());
    GObjectPtr<UMockdevIoctlData> buffer;
    if (urb->buffer_length > 0) {
        buffer = Resolve(urbData.get(), offsetof(usbdevfs_urb, buffer), urb->buffer_length);
    }
    const int length = std::max(urb->buffer_length, 0);
    Urb entry{NewReference(client), std::move(urbData), std::move(buffer), length};
    return Accept(entry); // a refused URB gives its references up here
}

// Moves the entry on only when it is taken. The ioctl's result says whether the URB was accepted;
// how the transfer went is told by the URB's own status.
long UsbdevfsDevice::Accept(Urb& entry) {
    usbdevfs_urb* urb = UrbOf(entry.urb.get());
    // Past this check a null buffer means a zero-length transfer and nothing else.
    if (urb->buffer_length < 0 || (urb->buffer_length > 0 && entry.buffer == nullptr)) {
        return -EFAULT;
    }
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        if (entry.length < static_cast<int>(kSetupSize)) {
            return -EINVAL;
        }
        std::span<std::uint8_t> bytes(entry.buffer->data, entry.length);
        const std::span<const std::uint8_t, kSetupSize> setup(bytes.data(), kSetupSize);
        // wLength is little-endian: bytes 0x12 and 0x01 give 0x0112, or 274. The data stage must
        // fit behind the setup packet, so a 72-byte buffer allows a wLength of up to 64.
        const int wanted = setup[6] | (setup[7] << 8);
        if (wanted > entry.length - static_cast<int>(kSetupSize)) {
            return -EINVAL;
        }
        const auto answer = printer_.Control(setup);
        if (!answer) {
            // A stall is a failed transfer, not a refused submit: the ioctl returns 0 and the
            // reaped URB carries EPIPE.
            Finish(std::move(entry), -EPIPE, 0);
        } else if (setup[0] & 0x80) {
            // Control cuts the answer to wLength, which was checked against the buffer above, so
            // the copy fits. The length reported leaves out the setup packet.
            std::copy(answer->begin(), answer->end(), bytes.begin() + kSetupSize);
            Finish(std::move(entry), 0, static_cast<int>(answer->size()));
        } else {
            Finish(std::move(entry), 0, wanted);
        }
        return 0;
    }
    if (urb->type != USBDEVFS_URB_TYPE_BULK ||
        (urb->endpoint != kBulkOutEndpoint && urb->endpoint != kBulkInEndpoint)) {
        return -EINVAL;
    }
    // The printer driver owns its endpoints until a program detaches it.
    if (printer_.Driver() == InterfaceDriver::Printer ||
        (claimedBy_ != nullptr && claimedBy_ != entry.client.get())) {
        return -EBUSY;
    }
    if (urb->endpoint == kBulkOutEndpoint) {
        waitingWrites_.push_back(std::move(entry));
        ServeWaitingWrites();
    } else {
        // A read is queued even when a reply is ready; the call below then serves it in its turn.
        waitingReads_.push_back(std::move(entry));
    }
    ServeWaitingReads();
    return 0;
}

// Letting go sends the held writes to the printer at once, in the order they were submitted.
void UsbdevfsDevice::SetHolding(bool holding) {
    holding_ = holding;
    ServeWaitingWrites();
}

void UsbdevfsDevice::ServeWaitingWrites() {
    while (!holding_ && !waitingWrites_.empty()) {
        Urb urb = std::move(waitingWrites_.front());
        waitingWrites_.pop_front();
        // A zero-length write brings the printer nothing but still completes.
        if (urb.buffer != nullptr) {
            printer_.BulkOut(std::span<const std::uint8_t>(urb.buffer->data, urb.length));
        }
        const int length = urb.length;
        Finish(std::move(urb), 0, length);
    }
    // The bytes just delivered may have produced a reply that a queued read is waiting for.
    ServeWaitingReads();
}

void UsbdevfsDevice::ArmReplayTimer() {
    const auto due = printer_.NextDue();
    // One timer is enough: new steps join the back of the printer's queue, so the step it was set
    // for is still the first to go.
    if (!due || replayTimer_ != nullptr) {
        return;
    }
    // Rounded up, so that 1.2 ms becomes 2 ms and the timer does not fire before the step is due.
    // A step already overdue gives a negative wait, which is raised to 0 below.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
    replayTimer_ = g_timeout_source_new(static_cast<guint>(std::max<long>(0, wait.count())));
    g_source_set_callback(replayTimer_, OnReplayTimer, this, nullptr);
    GMainContext* context = g_main_context_ref_thread_default();
    g_source_attach(replayTimer_, context);
    g_main_context_unref(context);
}

gboolean UsbdevfsDevice::OnReplayTimer(gpointer self) {
    auto* device = static_cast<UsbdevfsDevice*>(self);
    std::lock_guard guard(device->lock_);
    // Our reference goes and the field is cleared before ArmReplayTimer, which would otherwise
    // take the spent timer for a running one. GLib holds the source itself until this callback
    // returns.
    g_source_unref(device->replayTimer_);
    device->replayTimer_ = nullptr;
    device->ServeWaitingReads();
    device->ArmReplayTimer();
    return G_SOURCE_REMOVE;
}

// Hands the waiting reply to the queued reads, oldest first. A read completes with whatever is
// there, even if that is less than its buffer holds; with no reply it stays queued until bytes
// come, or until it is discarded or dropped.
void UsbdevfsDevice::ServeWaitingReads() {
    printer_.ReleaseDue();
    while (!waitingReads_.empty() && printer_.HasReply()) {
        Urb urb = std::move(waitingReads_.front());
        waitingReads_.pop_front();
        // The reply goes out in packets of up to kHighSpeedPacket bytes. A packet longer than
        // the room left in the URB overflows it: the host keeps what fits, loses the rest of
        // that packet, and the transfer fails, as on a real bus.
        const std::size_t room = static_cast<std::size_t>(urb.length);
        const std::size_t packets = (room + kHighSpeedPacket - 1) / kHighSpeedPacket;
        // With packets of 512 bytes, a 700-byte read facing a 2000-byte reply spans two packets:
        // 1024 bytes are taken, 700 kept and 324 lost. A reply of 700 bytes or less, or room for
        // whole packets only, does not overflow.
        const bool overflow = room % kHighSpeedPacket != 0 && printer_.ReplySize() > room;
        std::vector<std::uint8_t> reply =
            printer_.TakeReply(overflow ? packets * kHighSpeedPacket : room);
        reply.resize(std::min(reply.size(), room));
        std::copy(reply.begin(), reply.end(), urb.buffer->data);
        Finish(std::move(urb), overflow ? -EOVERFLOW : 0, static_cast<int>(reply.size()));
    }
}

// Writes the outcome into the URB and delivers it. A blocked reap exists only while its client has
// no finished URB, because Reap looks there first, so delivering straight to it keeps completion
// order.
void UsbdevfsDevice::Finish(Urb urb, int status, int actualLength) {
    usbdevfs_urb* fields = UrbOf(urb.urb.get());
    fields->status = status;
    fields->actual_length = actualLength;
    for (auto it = waitingReaps_.begin(); it != waitingReaps_.end(); ++it) {
        if (it->client == urb.client) {
            HandOver(it->arg.get(), urb.urb.get());
            umockdev_ioctl_client_complete(it->client.get(), 0, 0);
            waitingReaps_.erase(it);
            // The client already has its URB, so the FIFO is left alone; the local references end
            // with this call.
            return;
        }
    }
    finished_.push_back(std::move(urb));
    SignalCompletions(true);
}

long UsbdevfsDevice::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool block,
                          bool* deferred) {
    for (auto it = finished_.begin(); it != finished_.end(); ++it) {
        if (it->client.get() == client) {
            // On failure the URB stays in finished_, and a later reap can still fetch it.
            if (!HandOver(arg, it->urb.get())) {
                return -EFAULT;
            }
            // The client sees the URB's new status once this ioctl completes; only then may
            // the local copies go.
            umockdev_ioctl_client_complete(client, 0, 0);
            *deferred = true;
            finished_.erase(it);
            SignalCompletions(!finished_.empty());
            return 0;
        }
    }
    if (!plugged_) {
        return -ENODEV;
    }
    if (!block) {
        return -EAGAIN;
    }
    // Holds the client and its argument until Finish or Unplug answers the reap, or OnVanished
    // drops it.
    waitingReaps_.push_back({NewReference(client), NewReference(arg)});
    *deferred = true;
    return 0;
}

long UsbdevfsDevice::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    if (arg->data_len < static_cast<int>(sizeof(gulong))) {
        return -EINVAL;
    }
    gulong address = 0;
    // The argument is itself the URB's address in the client, not a pointer to it. It is compared
    // with the address umockdev recorded at submit, together with the client, since two processes
    // may use the same address.
    std::memcpy(&address, arg->data, sizeof address);
    for (auto* queue : {&waitingReads_, &waitingWrites_}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (it->client.get() == client && it->urb->client_addr == address) {
                Urb urb = std::move(*it);
                queue->erase(it);
                // The discarded URB still has to be reaped, with status ENOENT, as on real usbfs.
                // Returning right after matters, because the erase invalidated the iterator.
                Finish(std::move(urb), -ENOENT, 0);
                return 0;
            }
        }
    }
    return -EINVAL; // already completed
}

} // namespace zarvo::vp
