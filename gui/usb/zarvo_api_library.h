// zarvo_api_library.h - binding of libzarvo_api.so, loaded by name with the system loader.
//
// Load() opens the library by its file name only, so the loader's search (LD_LIBRARY_PATH,
// the program's run path, the system folders) decides which copy is used. Each function is
// looked up by its exported name (usb_library_entries.h) at its first call and kept from then
// on.
//
// When the library or a function cannot be found, the failure handler is called once with a
// text that names what is missing. From then on the binding makes no further library call,
// with one exception: USB_Close through an already bound function, so that a printer opened
// before the failure can still be closed. Refused calls return what a failed call returns
// (0 for a count or a handle, -1 for a transfer or a status).
//
// USB_Close is looked up before the first USB_LocateAndOpenDevice call: a printer is never
// opened unless it can be closed again.
#pragma once

#include "usb_api.h"
#include "zarvo/common/usb_library_entries.h"

#include <functional>
#include <string>

namespace zarvo::usbtester {

class ZarvoApiLibrary final : public UsbApi {
public:
    static constexpr const char* kFileName = "libzarvo_api.so";

    using FailureHandler = std::function<void(const std::string& message)>;

    ZarvoApiLibrary() = default;
    ~ZarvoApiLibrary() override;
    ZarvoApiLibrary(const ZarvoApiLibrary&) = delete;
    ZarvoApiLibrary& operator=(const ZarvoApiLibrary&) = delete;

    // Called once, on the first failure to find the library or a function.
    void SetFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

    // Opens the library; false (after the failure handler ran) when it cannot be loaded.
    bool Load();

    // True once the library or a function could not be found.
    bool Failed() const { return failed_; }

    std::int16_t USB_Find(PrinterEntry* table) override;
    std::int32_t USB_LocateAndOpenDevice(std::int16_t flag, std::int16_t position) override;
    std::int32_t USB_Close(std::int32_t handle) override;
    std::int32_t USB_Timeout(const char* which, std::int16_t ms) override;
    std::int32_t Write_USB(std::int32_t handle, const std::uint8_t* bytes, std::int32_t count,
                           std::int32_t mode) override;
    std::int32_t Read_USB(std::int32_t handle, std::uint8_t* buffer, std::int32_t count,
                          std::int32_t mode) override;
    std::int32_t Status_USB(std::int32_t handle) override;

private:
    template <typename Fn> Fn Bind(LibraryEntry<Fn>& entry);
    void Fail(const std::string& message);

    void* module_ = nullptr;
    bool failed_ = false;
    FailureHandler onFailure_;

    ZarvoApiEntries entries_;
};

} // namespace zarvo::usbtester
