#include "usb_core.h"

#include "usb_errno.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <libusb.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace zarvo::usb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kGetPortStatusRequestType = 0xA1; // class, interface, device to host
constexpr std::uint8_t kGetPortStatus = 1;
constexpr int kPacketSizeMask = 0x7ff; // the upper bits count extra transactions

bool IsBulk(const libusb_endpoint_descriptor& endpoint) {
    return (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
}

// The kernel's name of a device in sysfs, from its bus and port numbers ("1-4.2"); "" when
// libusb knows no ports for it (a root hub, or a system without sysfs), as the bus alone
// would name the root hub.
std::string SysfsName(libusb_device* device) {
    std::uint8_t ports[8];
    // The result is the number of ports on the way to the device, or a negative error, for
    // instance when the chain does not fit the array; both zero and an error end in the empty
    // name.
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0) {
        return {};
    }
    return SysfsDeviceName(libusb_get_bus_number(device),
                           std::span<const std::uint8_t>(ports, depth));
}

// Whether sysfs still has the device. A context's list keeps a device pulled out after the
// context was made until libusb takes in the hotplug event, which may come late or, on a bus
// without udev events, never; sysfs loses the device at once.
bool StillAttached(libusb_device* device) {
    const std::string name = SysfsName(device);
    struct stat node {};
    return name.empty() || ::stat(("/sys/bus/usb/devices/" + name).c_str(), &node) == 0;
}

// The serial-number string the kernel read from the device when it was attached; nullopt when
// sysfs holds none for it.
std::optional<std::string> SerialFromSysfs(const std::string& sysfsName) {
    std::ifstream file("/sys/bus/usb/devices/" + sysfsName + "/serial");
    if (!file) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // sysfs ends the string with a newline, which is not part of the serial number. An empty file
    // gives an empty string, not nullopt, so the caller does not go on to open the device.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The serial-number string of a device, or "" when it has none or cannot be opened. sysfs
// needs neither access to the device nor USB traffic; the device is opened only where sysfs
// has no string for it.
std::string ReadSerialString(libusb_device* device, const libusb_device_descriptor& descriptor,
                             const UsbTrace& trace) {
    // Index 0 is how a USB descriptor says that the device has no such string.
    if (descriptor.iSerialNumber == 0) {
        return {};
    }
    const std::string name = SysfsName(device);
    if (std::optional<std::string> serial = name.empty() ? std::nullopt : SerialFromSysfs(name)) {
        trace.Line("serial number of %s from sysfs: \"%s\"", name.c_str(), serial->c_str());
        return *serial;
    }
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened != 0) {
        trace.Line("serial number of %s: open: %s", name.c_str(), ResultText(opened).c_str());
        return {};
    }
    unsigned char text[128] = {};
    // A positive result is the number of characters, a negative one a libusb error. The handle is
    // closed before the result is looked at, so both outcomes release it.
    const int length =
        libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof text);
    libusb_close(handle);
    const std::string serial =
        length > 0 ? std::string(reinterpret_cast<char*>(text), length) : std::string();
    trace.Line("serial number of %s from the device: %s", name.c_str(),
               length > 0 ? ("\"" + serial + "\"").c_str() : ResultText(length).c_str());
    return serial;
}

// -1 with errno set: the libraries' failed transfer.
int Failed(int errorNumber) {
    errno = errorNumber;
    return -1;
}

} // namespace

// The core is built on the first call and destroyed at normal process exit, when its destructor
// gives interfaces still held back to the kernel.
UsbCore& UsbCore::Instance() {
    static UsbCore core;
    return core;
}

// The order matters: handles are closed first, then the device references in both containers are
// dropped, and the context goes last, because libusb needs it alive for the other two.
UsbCore::~UsbCore() {
    std::lock_guard guard(lock_);
    for (auto& [handle, printer] : open_) {
        CloseLocked(printer);
    }
    open_.clear();
    found_.clear();
    context_.reset();
}

bool UsbCore::Start() {
    std::lock_guard guard(lock_);
    return StartLocked();
}

bool UsbCore::StartLocked() {
    trace_.Refresh();
    if (context_ && !contextScanned_) {
        // Made by Start and not yet scanned: its walk of the bus is still the latest.
        libusb_set_option(context_.get(), LIBUSB_OPTION_LOG_LEVEL,
                          trace_.On() ? LIBUSB_LOG_LEVEL_DEBUG : LIBUSB_LOG_LEVEL_NONE);
        return true;
    }
    if (context_ && !trace_.On()) {
        // The last scan's context may have logged at debug level; its end stays quiet now.
        libusb_set_option(context_.get(), LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
    }
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result != 0) {
        trace_.Line("libusb_init: %s", ResultText(result).c_str());
        errno = ErrnoOf(result);
        return false;
    }
    libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL,
                      trace_.On() ? LIBUSB_LOG_LEVEL_DEBUG : LIBUSB_LOG_LEVEL_NONE);
    context_ = Context(context, libusb_exit);
    contextScanned_ = false;
    return true;
}

int UsbCore::Scan(PrinterEntry* table) {
    if (table == nullptr) {
        return -1;
    }
    std::lock_guard guard(lock_);
    found_.clear();
    if (!StartLocked()) {
        return -1;
    }
    const Context context = context_;
    contextScanned_ = true;
    const VendorFilter filter = VendorFilterFromEnvironment();
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context.get(), &list);
    // Rows in bus order, so that the same printers always get the same rows.
    std::vector<libusb_device*> devices(list, list + std::max<ssize_t>(count, 0));
    std::sort(devices.begin(), devices.end(), [](libusb_device* a, libusb_device* b) {
        return std::pair(libusb_get_bus_number(a), libusb_get_device_address(a)) <
               std::pair(libusb_get_bus_number(b), libusb_get_device_address(b));
    });
    for (libusb_device* device : devices) {
        if (found_.size() >= ZARVO_PRINTER_TABLE_ROWS) {
            break;
        }
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != 0 ||
            !filter.Matches(descriptor.idVendor) || !StillAttached(device)) {
            continue;
        }
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(device, &config) != 0 &&
            libusb_get_config_descriptor(device, 0, &config) != 0) {
            continue;
        }
        bool serialRead = false;
        std::int32_t serialNumber = 0;
        for (int n = 0; n < config->bNumInterfaces; ++n) {
            const libusb_interface& interface = config->interface[n];
            // The first printer-class setting with a bulk OUT endpoint; a bidirectional one
            // (with bulk IN as well) is preferred, as replies come back through it.
            std::optional<Found> best;
            for (int a = 0; a < interface.num_altsetting; ++a) {
                const libusb_interface_descriptor& setting = interface.altsetting[a];
                if (setting.bInterfaceClass != kPrinterInterfaceClass) {
                    continue;
                }
                Found candidate;
                candidate.interfaceNumber = setting.bInterfaceNumber;
                candidate.altSetting = setting.bAlternateSetting;
                for (int e = 0; e < setting.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                    if (!IsBulk(endpoint)) {
                        continue;
                    }
                    const bool in = endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN;
                    std::uint8_t& slot = in ? candidate.inEndpoint : candidate.outEndpoint;
                    if (slot == 0) {
                        slot = endpoint.bEndpointAddress;
                        if (in) {
                            candidate.inPacketSize =
                                std::max(1, endpoint.wMaxPacketSize & kPacketSizeMask);
                        }
                    }
                }
                if (candidate.outEndpoint != 0 &&
                    (!best || (best->inEndpoint == 0 && candidate.inEndpoint != 0))) {
                    best = candidate;
                }
            }
            if (!best || found_.size() >= ZARVO_PRINTER_TABLE_ROWS) {
                continue;
            }
            if (!serialRead) {
                serialNumber = SerialNumberFromString(ReadSerialString(device, descriptor, trace_));
                serialRead = true;
            }
            best->device = std::shared_ptr<libusb_device>(
                libusb_ref_device(device),
                [context](libusb_device* referenced) { libusb_unref_device(referenced); });
            const std::size_t row = found_.size();
            found_.push_back(*best);
            table[row] = PrinterEntry{0, serialNumber, descriptor.idProduct};
        }
        libusb_free_config_descriptor(config);
    }
    // libusb hands out a list (holding only its terminating null) even when no device is
    // attached, so it is freed whatever the count.
    libusb_free_device_list(list, 1);
    trace_.Line("scan: %zu printers", found_.size());
    return static_cast<int>(found_.size());
}

std::int32_t UsbCore::Open(int row) {
    std::lock_guard guard(lock_);
    if (row < 0 || static_cast<std::size_t>(row) >= found_.size()) {
        trace_.Line("open row %d: not a row of the last scan (%zu rows)", row, found_.size());
        errno = ENODEV;
        return 0;
    }
    OpenPrinter printer;
    printer.where = found_[row];
    const std::string name = SysfsName(printer.where.device.get());
    int result = libusb_open(printer.where.device.get(), &printer.device);
    if (result != 0) {
        trace_.Line("open row %d (%s): %s", row, name.c_str(), ResultText(result).c_str());
        errno = ErrnoOf(result);
        return 0;
    }
    const int interfaceNumber = printer.where.interfaceNumber;
    const auto detachDriver = [&] {
        if (libusb_kernel_driver_active(printer.device, interfaceNumber) == 1) {
            result = libusb_detach_kernel_driver(printer.device, interfaceNumber);
            printer.driverDetached = result == 0;
        }
    };
    if (printer.where.driverHeld) {
        detachDriver();
    }
    if (result == 0) {
        result = libusb_claim_interface(printer.device, interfaceNumber);
        if (result == LIBUSB_ERROR_BUSY && !printer.where.driverHeld) {
            // A driver came since the last open, or another program holds the interface.
            result = 0;
            detachDriver();
            if (result == 0) {
                result = printer.driverDetached
                             ? libusb_claim_interface(printer.device, interfaceNumber)
                             : LIBUSB_ERROR_BUSY;
            }
        }
        found_[static_cast<std::size_t>(row)].driverHeld = printer.driverDetached;
        if (result == 0 && printer.where.altSetting != 0) {
            result = libusb_set_interface_alt_setting(printer.device, interfaceNumber,
                                                      printer.where.altSetting);
            if (result != 0) {
                libusb_release_interface(printer.device, interfaceNumber);
            }
        }
    }
    if (result != 0) {
        if (printer.driverDetached) {
            libusb_attach_kernel_driver(printer.device, interfaceNumber);
        }
        libusb_close(printer.device);
        trace_.Line("open row %d (%s): claim interface %d: %s", row, name.c_str(), interfaceNumber,
                    ResultText(result).c_str());
        errno = ErrnoOf(result);
        return 0;
    }
    std::int32_t handle = handles_.Next();
    while (open_.contains(handle)) {
        handle = handles_.Next();
    }
    open_.emplace(handle, printer);
    trace_.Line("open row %d (%s): handle %d%s", row, name.c_str(), handle,
                printer.driverDetached ? ", printer driver detached" : "");
    return handle;
}

// The caller must hold lock_ and use the pointer only while holding it, since a close on another
// thread may remove the entry.
UsbCore::OpenPrinter* UsbCore::FindLocked(std::int32_t handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

// Leaves the entry in open_; Close and the destructor remove it afterwards. Results are ignored,
// so a printer that has been unplugged is let go in the same way.
void UsbCore::CloseLocked(OpenPrinter& printer) {
    const int interfaceNumber = printer.where.interfaceNumber;
    libusb_release_interface(printer.device, interfaceNumber);
    if (printer.driverDetached) {
        // The system's printing works again once the printer driver has its interface back.
        libusb_attach_kernel_driver(printer.device, interfaceNumber);
    }
    libusb_close(printer.device);
}

int UsbCore::Close(std::int32_t handle) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr) {
        trace_.Line("close handle %d: not open", handle);
        return Failed(EBADF);
    }
    // The entry is erased after closing because it owns the device reference, and with it the
    // context, that these libusb calls rely on.
    CloseLocked(*printer);
    open_.erase(handle);
    trace_.Line("close handle %d", handle);
    return 0;
}

int UsbCore::Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t length) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr) {
        trace_.Line("write handle %d: not open", handle);
        return Failed(EBADF);
    }
    if (length < 0 || (bytes == nullptr && length > 0)) {
        return Failed(EINVAL);
    }
    std::uint8_t none = 0;
    // libusb takes a non-const pointer for both directions but only reads from it on an OUT
    // transfer. An empty write with a null buffer gets the address of a dummy byte instead.
    auto* data = bytes == nullptr ? &none : const_cast<std::uint8_t*>(bytes);
    int sent = 0;
    const int result = libusb_bulk_transfer(printer->device, printer->where.outEndpoint, data,
                                            length, &sent, timeouts_.WriteMs());
    trace_.Line("write handle %d, %d bytes, time-out %d ms: %s, %d sent", handle, length,
                timeouts_.WriteMs(), result == 0 ? "done" : ResultText(result).c_str(), sent);
    if (result != 0) {
        return Failed(ErrnoOf(result));
    }
    // A transfer that ends without error but short of the full length counts as failed; the number
    // of bytes that did go out appears only in the trace.
    return sent == length ? length : Failed(EIO);
}

int UsbCore::Read(std::int32_t handle, std::uint8_t* out, int capacity) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr) {
        trace_.Line("read handle %d: not open", handle);
        return Failed(EBADF);
    }
    if (printer->where.inEndpoint == 0 || out == nullptr || capacity < 1) {
        return Failed(EINVAL);
    }
    std::deque<std::uint8_t>& unread = printer->unread;
    if (unread.empty()) {
        const int packet = printer->where.inPacketSize;
        std::vector<std::uint8_t> incoming((capacity + packet - 1) / packet * packet);
        int received = 0;
        int result = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.ReadMs());
        do {
            // libusb takes 0 for no time-out at all: at least 1 ms.
            const auto left = std::max<std::int64_t>(
                1, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
            result = libusb_bulk_transfer(printer->device, printer->where.inEndpoint,
                                          incoming.data(), static_cast<int>(incoming.size()),
                                          &received, static_cast<unsigned>(left));
            trace_.Line("read handle %d, up to %zu bytes, time-out %d ms: %s, %d received", handle,
                        incoming.size(), static_cast<int>(left),
                        result == 0 ? "done" : ResultText(result).c_str(), received);
            // A zero-length packet only ends a reply of whole packets, which an earlier read
            // took: the next reply is still to come, within the same time-out.
        } while (result == 0 && received == 0 && Clock::now() < deadline);
        // A printer with nothing to say lets the read time out: that is an empty reply.
        if (result != 0 && result != LIBUSB_ERROR_TIMEOUT) {
            return Failed(ErrnoOf(result));
        }
        unread.insert(unread.end(), incoming.begin(), incoming.begin() + received);
    }
    const int count = std::min<int>(capacity, static_cast<int>(unread.size()));
    std::copy(unread.begin(), unread.begin() + count, out);
    unread.erase(unread.begin(), unread.begin() + count);
    return count;
}

int UsbCore::PortStatus(std::int32_t handle) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr) {
        trace_.Line("port status handle %d: not open", handle);
        return Failed(EBADF);
    }
    unsigned char status = 0;
    // The result is the number of bytes transferred, so 1 means that status was filled. An answer
    // of 0 bytes is no status and ends as EIO below.
    const int result = libusb_control_transfer(
        printer->device, kGetPortStatusRequestType, kGetPortStatus, 0,
        static_cast<std::uint16_t>(printer->where.interfaceNumber), &status, 1, kControlTimeoutMs);
    trace_.Line("port status handle %d: %s%s%d", handle, ResultText(result).c_str(),
                result == 1 ? " byte, status " : "", result == 1 ? status : 0);
    if (result < 0) {
        return Failed(ErrnoOf(result));
    }
    return result == 1 ? status : Failed(EIO);
}

int UsbCore::Control(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                     const std::uint8_t* setup) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr) {
        trace_.Line("control handle %d: not open", handle);
        return Failed(EBADF);
    }
    if (setup == nullptr || size < 0) {
        return Failed(EINVAL);
    }
    // Joins two setup bytes, low byte first: 0x16, 0x00 at offset 6 gives a length of 22.
    const auto word = [setup](int at) {
        return static_cast<std::uint16_t>(setup[at] | (setup[at + 1] << 8));
    };
    const std::uint16_t length = word(6);
    // The length inside the packet, not size, decides how many bytes are moved, so it is checked
    // against the buffer first. A request without a data stage may come with a null buffer.
    if (length > size || (length > 0 && buffer == nullptr)) {
        return Failed(EINVAL);
    }
    // Bit 7 of the first setup byte tells libusb whether buffer is filled or sent. The result
    // counts the data bytes alone, so 0 is a success.
    const int result = libusb_control_transfer(printer->device, setup[0], setup[1], word(2),
                                               word(4), buffer, length, kControlTimeoutMs);
    trace_.Line("control handle %d, request %02x %02x value %04x index %04x length %u: %s", handle,
                setup[0], setup[1], word(2), word(4), length, ResultText(result).c_str());
    return result >= 0 ? result : Failed(ErrnoOf(result));
}

// Takes the same lock as the transfers: a change made while one is running waits for it to end and
// applies from the next.
bool UsbCore::SetTimeout(const char* which, std::int32_t ms) {
    std::lock_guard guard(lock_);
    return timeouts_.Set(which, ms);
}

} // namespace zarvo::usb
