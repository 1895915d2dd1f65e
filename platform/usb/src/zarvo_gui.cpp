// libzarvo_api.so: the GUI flavour of the Zarvo USB library over the shared core.
#include "usb_core.h"
#include "usb_rules.h"
#include "zarvo/zarvo_api.h"

using zarvo::usb::UsbCore;

extern "C" {

std::int16_t USB_Find(PrinterEntry* table) {
    const int rows = UsbCore::Instance().Scan(table);
    return static_cast<std::int16_t>(rows < 0 ? 0 : rows);
}

std::int32_t USB_LocateAndOpenDevice(std::int16_t /*flag*/, std::int16_t position) {
    return UsbCore::Instance().Open(position);
}

std::int32_t USB_Close(std::int32_t handle) {
    return UsbCore::Instance().Close(handle);
}

std::int32_t USB_Timeout(const char* which, std::int16_t ms) {
    return UsbCore::Instance().SetTimeout(which, ms) ? 0 : -1;
}

std::int32_t Write_USB(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count,
                       std::int32_t mode) {
    if (mode != ZARVO_MODE_WRITE) {
        return -1;
    }
    return UsbCore::Instance().Write(handle, bytes, count);
}

std::int32_t Read_USB(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                      std::int32_t mode) {
    if (buffer == nullptr || count < 1 || mode != ZARVO_MODE_COUNTED_READ) {
        return -1;
    }
    // The buffer holds count + 1 bytes: the count byte and at most count reply bytes.
    const int capacity = zarvo::usb::ReplyCapacity(count < 255 ? count + 1 : 256);
    const int received = UsbCore::Instance().Read(handle, buffer + 1, capacity);
    buffer[0] = static_cast<std::uint8_t>(received > 0 ? received : 0);
    return received;
}

std::int32_t Status_USB(std::int32_t handle) {
    return UsbCore::Instance().PortStatus(handle);
}

} // extern "C"
