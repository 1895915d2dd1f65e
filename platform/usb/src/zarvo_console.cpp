// libzarvo.so: the console flavour of the Zarvo USB library over the shared core.
#include "usb_core.h"
#include "usb_rules.h"
#include "zarvo/zarvo.h"

#include <cerrno>

using zarvo::usb::UsbCore;

namespace {

// What Get_Handle stores in the caller's variable once the library is ready.
constexpr std::int32_t kLibraryReady = 1;

// Gives the same answer twice, in the variable and as the result: 1 when the core started, 0 when
// not. A null variable is refused before the core is touched, so errno is set here.
std::int32_t GetHandleImpl(std::int32_t* var) {
    if (var == nullptr) {
        errno = EINVAL;
        return 0;
    }
    *var = UsbCore::Instance().Start() ? kLibraryReady : 0;
    return *var;
}

// The flag has no effect; the row alone picks the printer.
std::int32_t LocateDeviceImpl(std::int32_t /*flag*/, std::int32_t row) {
    return UsbCore::Instance().Open(row);
}

std::int32_t ClosePortImpl(std::int32_t handle) {
    return UsbCore::Instance().Close(handle);
}

std::int32_t UsbStatusImpl(std::int32_t handle) {
    return UsbCore::Instance().PortStatus(handle);
}

std::int32_t ReadDataImpl(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                          std::int32_t mode) {
    // Byte 0 is kept for the count: a size of 64 leaves 63 reply bytes, and 256 or more leaves
    // 255.
    const int capacity = zarvo::usb::ReplyCapacity(size);
    if (mode != ZARVO_MODE_COUNTED_READ || buffer == nullptr || capacity == 0) {
        return -1;
    }
    // The reply is read straight into its final place behind the count byte, so no copy is needed.
    const int received = UsbCore::Instance().Read(handle, buffer + 1, capacity);
    // Set after a failed read as well, so that the buffer never shows the count of an earlier
    // reply.
    buffer[0] = static_cast<std::uint8_t>(received > 0 ? received : 0);
    if (received < 0) {
        return -1;
    }
    // The result includes the count byte: 5 reply bytes return 6, while a time-out with nothing
    // returns 0 and not 1.
    return received > 0 ? received + 1 : 0;
}

std::int32_t WriteDataImpl(std::int32_t handle, const std::uint8_t* buffer, std::int32_t length,
                           std::int32_t mode) {
    // Another mode fails here, before the core is asked, so nothing is sent.
    if (mode != ZARVO_MODE_WRITE) {
        return -1;
    }
    return UsbCore::Instance().Write(handle, buffer, length);
}

std::int32_t TimeoutPortImpl(const char* which, std::int32_t ms) {
    return UsbCore::Instance().SetTimeout(which, ms) ? 0 : -1;
}

std::int32_t UsbControlImpl(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                            const std::uint8_t* setup) {
    return UsbCore::Instance().Control(handle, buffer, size, setup);
}

} // namespace

extern "C" {

// These pointers are null until proc_address has run, so a program must call that before it calls
// through one of them.
std::int32_t (*Get_Handle)(std::int32_t* var) = nullptr;
std::int32_t (*Locate_Device)(std::int32_t flag, std::int32_t row) = nullptr;
std::int32_t (*Close_Port)(std::int32_t handle) = nullptr;
std::int32_t (*USB_Status)(std::int32_t handle) = nullptr;
std::int32_t (*Read_Data)(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                          std::int32_t mode) = nullptr;
std::int32_t (*Write_Data)(std::int32_t handle, const std::uint8_t* buffer, std::int32_t length,
                           std::int32_t mode) = nullptr;
std::int32_t (*Timeout_Port)(const char* which, std::int32_t ms) = nullptr;
std::int32_t (*USB_Control)(std::int32_t handle, std::uint8_t* buffer, std::int32_t size,
                            const std::uint8_t* setup) = nullptr;

// Running it again stores the same addresses.
std::int32_t proc_address(void* /*module*/) {
    Get_Handle = GetHandleImpl;
    Locate_Device = LocateDeviceImpl;
    Close_Port = ClosePortImpl;
    USB_Status = UsbStatusImpl;
    Read_Data = ReadDataImpl;
    Write_Data = WriteDataImpl;
    Timeout_Port = TimeoutPortImpl;
    USB_Control = UsbControlImpl;
    return 0;
}

std::int32_t ordinal_9(PrinterEntry* table) {
    const int rows = UsbCore::Instance().Scan(table);
    // A failed scan and a scan that finds no printer both return 0 here.
    return rows < 0 ? 0 : rows;
}

} // extern "C"
