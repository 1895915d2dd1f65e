// usb_core.h - the one USB core behind both Zarvo libraries, over libusb-1.0.
//
// Interface summary
//   Start()                          make the libusb context; false (errno set) on failure
//   Scan(table)                      list the printer-class interfaces of Zarvo devices
//   Open(row)                        claim the interface of a row of the last scan; handle or 0
//   Close(handle)                    release it and give it back to the kernel's driver
//   Write / Read / PortStatus / Control / SetTimeout   transfers on an open handle
//
// Every call takes one lock, so the facades may be called from any thread. Nothing is printed
// unless ZARVO_DEBUG=1 asks for the trace (usb_trace.h). A handle is a positive number that
// stays valid until Close, whatever a later scan finds; handle 0, an unknown or a closed handle
// make every call fail with -1.
//
// Every -1 (and a failed Open's 0) leaves errno: ENODEV the printer is gone (unplugged,
// switched off) or the row is not in the last scan, ETIMEDOUT a time-out, EACCES no access
// to the device, EBUSY held elsewhere, EPIPE a stalled request, EBADF a handle that is not
// open, EINVAL a bad argument, and the errno of libusb's other codes (usb_errno.h); EIO any
// other failure.
#pragma once

#include "usb_rules.h"
#include "usb_trace.h"
#include "zarvo/printer_entry.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace zarvo::usb {

class UsbCore {
public:
    static UsbCore& Instance();

    UsbCore() = default;
    ~UsbCore();
    UsbCore(const UsbCore&) = delete;
    UsbCore& operator=(const UsbCore&) = delete;

    bool Start();
    // Fills serialNumber and productId of rows 0..n-1 and zeroes their handle; n <= 127.
    // -1 when table is null or libusb cannot start.
    int Scan(PrinterEntry* table);
    std::int32_t Open(int row);
    int Close(std::int32_t handle);
    // Bytes sent (length, 0 included) or -1.
    int Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t length);
    // Reads at most `capacity` bytes into `out`: the count (0 when the time-out passed with
    // nothing), or -1 when the transfer failed. The transfer asks for whole packets, so that
    // a printer that sends more than was asked loses nothing: the rest waits for the next read.
    // A zero-length packet (the end of a reply of whole packets) is no reply: the read goes on
    // waiting for one until its time-out.
    int Read(std::int32_t handle, std::uint8_t* out, int capacity);
    // The GET_PORT_STATUS byte, or -1.
    int PortStatus(std::int32_t handle);
    // Carries out the setup packet; bytes transferred in the data stage, or -1.
    int Control(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                const std::uint8_t* setup);
    bool SetTimeout(const char* which, std::int32_t ms);

private:
    // Each scan has a libusb context of its own, so that it sees exactly what is attached
    // then; a context lives as long as a device found through it is referenced. Making a
    // context walks the whole bus, so the context Start made serves the first scan after it:
    // a program's start-up (Start, then Scan) walks the bus once. libusb takes in the hotplug
    // events it has queued before it lists, and a scan skips a device sysfs no longer has.
    using Context = std::shared_ptr<libusb_context>;
    struct Found {
        std::shared_ptr<libusb_device> device; // keeps its context alive
        int interfaceNumber = 0;
        int altSetting = 0;
        std::uint8_t outEndpoint = 0;
        std::uint8_t inEndpoint = 0; // 0: the interface has no bulk IN endpoint
        int inPacketSize = 64;
        // Whether a kernel driver (usblp) held the interface at the last open: the next open
        // asks for one before it claims only then, and otherwise claims first and asks only
        // when the claim is refused (one request less on a bus where none binds).
        bool driverHeld = true;
    };
    struct OpenPrinter {
        libusb_device_handle* device = nullptr;
        Found where;
        bool driverDetached = false;
        // Reply bytes that came in a packet beyond what the caller asked for; the next read
        // hands them out first.
        std::deque<std::uint8_t> unread;
    };

    bool StartLocked();
    OpenPrinter* FindLocked(std::int32_t handle);
    void CloseLocked(OpenPrinter& printer);

    std::mutex lock_;
    Context context_;            // the last scan's, or Start's
    bool contextScanned_ = true; // false while context_ is Start's and no scan has used it
    std::vector<Found> found_;
    std::map<std::int32_t, OpenPrinter> open_;
    HandleCounter handles_;
    Timeouts timeouts_;
    UsbTrace trace_;
};

} // namespace zarvo::usb
