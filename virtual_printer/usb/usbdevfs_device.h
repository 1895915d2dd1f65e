// usbdevfs_device.h - serves the kernel's usbfs interface of one virtual printer to programs
// running under the umockdev preload, so that libusb drives it exactly as it drives a real
// device node: URBs submitted, completed and reaped, interfaces claimed, the printer driver
// detached and attached, capabilities and speed.
//
// umockdev makes the device node a plain file, which poll() always reports ready; libusb
// would then spin on it. The node is a FIFO instead, kept full while no URB waits to be
// reaped (so POLLOUT is clear) and emptied when one completes (so POLLOUT wakes libusb),
// as the kernel signals completions on a usbfs file.
//
// The ioctl handlers run on umockdev's worker thread; Unplug and the printer's state are
// reached from the main thread under `lock`.
#pragma once

#include "glib_handles.h"
#include "virtual_usb_printer.h"

#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <umockdev.h>

namespace zarvo::vp {

class UsbdevfsDevice {
public:
    UsbdevfsDevice(VirtualUsbPrinter& printer, std::mutex& lock);
    ~UsbdevfsDevice();
    UsbdevfsDevice(const UsbdevfsDevice&) = delete;
    UsbdevfsDevice& operator=(const UsbdevfsDevice&) = delete;

    // Turns the device node file at `nodeFile` into the FIFO and attaches the ioctl handler
    // for `devnode` (e.g. "/dev/bus/usb/001/002"). Returns why it cannot, or "".
    [[nodiscard]] std::string Attach(UMockdevTestbed* testbed, const std::string& devnode,
                                     const std::string& nodeFile);
    // Keeps the `driver` link of the interface's sysfs folder `interfaceDir` pointing to the
    // driver that holds it (a folder under `driversDir`: usblp, usbfs), or absent.
    void ShowDriverAt(const std::string& interfaceDir, const std::string& driversDir);
    // The printer is pulled out: URBs in flight fail, every later request fails with ENODEV.
    // Called with `lock` held.
    void Unplug();
    bool Plugged() const { return plugged_; }
    // A holding printer takes no bytes: writes wait (and time out) until it lets go.
    // Called with `lock` held.
    void SetHolding(bool holding);

private:
    // Each holds its own references, given up when it goes.
    struct Urb {
        GObjectPtr<UMockdevIoctlClient> client;
        GObjectPtr<UMockdevIoctlData> urb;
        GObjectPtr<UMockdevIoctlData> buffer; // null for a zero-length transfer
        int length = 0;
    };
    struct WaitingReap {
        GObjectPtr<UMockdevIoctlClient> client;
        GObjectPtr<UMockdevIoctlData> arg;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    static void OnVanished(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);

    // The ioctl's result: >= 0, or -errno. Completion of the client is left to the caller
    // unless `deferred` is set.
    long Handle(UMockdevIoctlClient* client, bool* deferred);
    long Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    long Accept(Urb& entry);
    long Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool block, bool* deferred);
    long Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Finish(Urb urb, int status, int actualLength);
    void ServeWaitingWrites();
    void ServeWaitingReads();
    // A replayed answer that waits for its time wakes the reads then: a timer on the main
    // context of the thread at hand (umockdev's worker in a handler), made when none runs.
    void ArmReplayTimer();
    static gboolean OnReplayTimer(gpointer self);
    void SignalCompletions(bool pending);
    void ShowDriver();

    VirtualUsbPrinter& printer_;
    std::mutex& lock_;
    GObjectPtr<UMockdevIoctlBase> handler_;
    int fifo_ = -1;
    bool fifoFull_ = false;
    bool plugged_ = true;
    bool holding_ = false;
    std::string interfaceDir_;
    std::string driversDir_;
    std::optional<InterfaceDriver> shownDriver_;
    UMockdevIoctlClient* claimedBy_ = nullptr;
    std::deque<Urb> waitingReads_;
    std::deque<Urb> waitingWrites_;
    std::deque<Urb> finished_;
    std::deque<WaitingReap> waitingReaps_;
    GSource* replayTimer_ = nullptr;
};

} // namespace zarvo::vp
