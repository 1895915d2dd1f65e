#include "platform/usb/src/usb_core.h"

#include <algorithm>
#include <cerrno>
#include <libusb.h>
#include <string>
#include <utility>

namespace zarvo::usb {
namespace {

constexpr std::uint8_t kGetPortStatusRequestType = 0xA1; // class, interface, device to host
constexpr std::uint8_t kGetPortStatus = 1;
constexpr int kPacketSizeMask = 0x7ff; // the upper bits count extra transactions

bool IsBulk(const libusb_endpoint_descriptor& endpoint) {
    return (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
}

// The serial-number string of a device, or "" when it has none or cannot be opened.
std::string ReadSerialString(libusb_device* device, const libusb_device_descriptor& descriptor) {
    if (descriptor.iSerialNumber == 0) {
        return {};
    }
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0) {
        return {};
    }
    unsigned char text[128] = {};
    const int length =
        libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof text);
    libusb_close(handle);
    return length > 0 ? std::string(reinterpret_cast<char*>(text), length) : std::string();
}

int ErrnoOf(int libusbError) {
    switch (libusbError) {
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return ENODEV;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    default:
        return EIO;
    }
}

} // namespace

UsbCore& UsbCore::Instance() {
    static UsbCore core;
    return core;
}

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
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result != 0) {
        errno = ErrnoOf(result);
        return false;
    }
    libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
    context_ = Context(context, libusb_exit);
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
            !filter.Matches(descriptor.idVendor)) {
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
                serialNumber = SerialNumberFromString(ReadSerialString(device, descriptor));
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
    return static_cast<int>(found_.size());
}

std::int32_t UsbCore::Open(int row) {
    std::lock_guard guard(lock_);
    if (row < 0 || static_cast<std::size_t>(row) >= found_.size()) {
        errno = ENODEV;
        return 0;
    }
    OpenPrinter printer;
    printer.where = found_[row];
    int result = libusb_open(printer.where.device.get(), &printer.device);
    if (result != 0) {
        errno = ErrnoOf(result);
        return 0;
    }
    const int interfaceNumber = printer.where.interfaceNumber;
    if (libusb_kernel_driver_active(printer.device, interfaceNumber) == 1) {
        result = libusb_detach_kernel_driver(printer.device, interfaceNumber);
        printer.driverDetached = result == 0;
    }
    if (result == 0) {
        result = libusb_claim_interface(printer.device, interfaceNumber);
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
        errno = ErrnoOf(result);
        return 0;
    }
    std::int32_t handle = handles_.Next();
    while (open_.contains(handle)) {
        handle = handles_.Next();
    }
    open_.emplace(handle, printer);
    return handle;
}

UsbCore::OpenPrinter* UsbCore::FindLocked(std::int32_t handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
}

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
        return -1;
    }
    CloseLocked(*printer);
    open_.erase(handle);
    return 0;
}

int UsbCore::Write(std::int32_t handle, const std::uint8_t* bytes, std::int32_t length) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr || length < 0 || (bytes == nullptr && length > 0)) {
        return -1;
    }
    std::uint8_t none = 0;
    auto* data = bytes == nullptr ? &none : const_cast<std::uint8_t*>(bytes);
    int sent = 0;
    const int result = libusb_bulk_transfer(printer->device, printer->where.outEndpoint, data,
                                            length, &sent, timeouts_.WriteMs());
    return result == 0 && sent == length ? length : -1;
}

int UsbCore::Read(std::int32_t handle, std::uint8_t* out, int capacity) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr || printer->where.inEndpoint == 0 || out == nullptr || capacity < 1) {
        return -1;
    }
    std::deque<std::uint8_t>& unread = printer->unread;
    if (unread.empty()) {
        const int packet = printer->where.inPacketSize;
        std::vector<std::uint8_t> incoming((capacity + packet - 1) / packet * packet);
        int received = 0;
        const int result =
            libusb_bulk_transfer(printer->device, printer->where.inEndpoint, incoming.data(),
                                 static_cast<int>(incoming.size()), &received, timeouts_.ReadMs());
        // A printer with nothing to say lets the read time out: that is an empty reply.
        if (result != 0 && result != LIBUSB_ERROR_TIMEOUT) {
            return -1;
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
        return -1;
    }
    unsigned char status = 0;
    const int result = libusb_control_transfer(
        printer->device, kGetPortStatusRequestType, kGetPortStatus, 0,
        static_cast<std::uint16_t>(printer->where.interfaceNumber), &status, 1, kControlTimeoutMs);
    return result == 1 ? status : -1;
}

int UsbCore::Control(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                     const std::uint8_t* setup) {
    std::lock_guard guard(lock_);
    OpenPrinter* printer = FindLocked(handle);
    if (printer == nullptr || setup == nullptr || size < 0) {
        return -1;
    }
    const auto word = [setup](int at) {
        return static_cast<std::uint16_t>(setup[at] | (setup[at + 1] << 8));
    };
    const std::uint16_t length = word(6);
    if (length > size || (length > 0 && buffer == nullptr)) {
        return -1;
    }
    const int result = libusb_control_transfer(printer->device, setup[0], setup[1], word(2),
                                               word(4), buffer, length, kControlTimeoutMs);
    return result >= 0 ? result : -1;
}

bool UsbCore::SetTimeout(const char* which, std::int32_t ms) {
    std::lock_guard guard(lock_);
    return timeouts_.Set(which, ms);
}

} // namespace zarvo::usb
