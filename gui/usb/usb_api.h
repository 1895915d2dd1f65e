// usb_api.h - the operations usbtester asks of the GUI-flavour USB access library.
//
// The procedures of the tool talk to printers only through this interface; the library
// binding (zarvo_api_library.h) implements it over libzarvo_api.so. Every function has the
// name, arguments and result of the library function it stands for (zarvo/zarvo_api.h).
#pragma once

#include "zarvo/zarvo_api.h"

#include <cstdint>

namespace zarvo::usbtester {

class UsbApi {
public:
    virtual ~UsbApi() = default;

    virtual std::int16_t USB_Find(PrinterEntry* table) = 0;
    virtual std::int32_t USB_LocateAndOpenDevice(std::int16_t flag, std::int16_t position) = 0;
    virtual std::int32_t USB_Close(std::int32_t handle) = 0;
    virtual std::int32_t USB_Timeout(const char* which, std::int16_t ms) = 0;
    virtual std::int32_t Write_USB(std::int32_t handle, const std::uint8_t* bytes,
                                   std::int32_t count, std::int32_t mode) = 0;
    virtual std::int32_t Read_USB(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                                  std::int32_t mode) = 0;
    virtual std::int32_t Status_USB(std::int32_t handle) = 0;
};

} // namespace zarvo::usbtester
