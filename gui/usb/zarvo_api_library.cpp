#include "zarvo_api_library.h"

#include "zarvo/common/library_loader.h"

#include <cstdio>
#include <dlfcn.h>

namespace zarvo::usbtester {

ZarvoApiLibrary::~ZarvoApiLibrary() {
    if (module_ != nullptr) {
        dlclose(module_);
    }
}

bool ZarvoApiLibrary::Load() {
    if (module_ != nullptr) {
        return true;
    }
    // A failed load is not tried again, so the user sees one message only.
    if (failed_) {
        return false;
    }
    LibraryLoadFailure failure;
    module_ = LoadLibraryByName(kFileName, &failure);
    if (module_ == nullptr) {
        std::fprintf(stderr, "usbtester: %s\n", failure.description.c_str());
        Fail(std::string("Unable to load the USB library ") + kFileName + ".\n" +
             failure.description);
        return false;
    }
    return true;
}

void ZarvoApiLibrary::Fail(const std::string& message) {
    if (failed_) {
        return;
    }
    // Set before the handler runs, because the handler can call back into this object:
    // RunUsbTester closes the printer from it, and USB_Close must already see the failed state.
    failed_ = true;
    if (onFailure_) {
        onFailure_(message);
    }
}

template <typename Fn> Fn ZarvoApiLibrary::Bind(LibraryEntry<Fn>& entry) {
    if (failed_) {
        return nullptr;
    }
    if (!entry) {
        if (!Load()) {
            return nullptr;
        }
        if (!BindFunction(module_, entry)) {
            Fail(std::string("Unable to find the function ") + entry.name + " in the USB library " +
                 kFileName + ".");
            return nullptr;
        }
    }
    return entry.call;
}

std::int16_t ZarvoApiLibrary::USB_Find(PrinterEntry* table) {
    auto fn = Bind(entries_.USB_Find);
    return fn != nullptr ? fn(table) : 0;
}

std::int32_t ZarvoApiLibrary::USB_LocateAndOpenDevice(std::int16_t flag, std::int16_t position) {
    if (Bind(entries_.USB_Close) == nullptr) {
        return 0;
    }
    auto fn = Bind(entries_.USB_LocateAndOpenDevice);
    return fn != nullptr ? fn(flag, position) : 0;
}

std::int32_t ZarvoApiLibrary::USB_Close(std::int32_t handle) {
    // A printer opened before a failure is still closed through the bound function.
    if (failed_) {
        return entries_.USB_Close ? entries_.USB_Close(handle) : 0;
    }
    auto fn = Bind(entries_.USB_Close);
    return fn != nullptr ? fn(handle) : 0;
}

std::int32_t ZarvoApiLibrary::USB_Timeout(const char* which, std::int16_t ms) {
    auto fn = Bind(entries_.USB_Timeout);
    return fn != nullptr ? fn(which, ms) : 0;
}

std::int32_t ZarvoApiLibrary::Write_USB(std::int32_t handle, const std::uint8_t* bytes,
                                        std::int32_t count, std::int32_t mode) {
    auto fn = Bind(entries_.Write_USB);
    return fn != nullptr ? fn(handle, bytes, count, mode) : -1;
}

std::int32_t ZarvoApiLibrary::Read_USB(std::int32_t handle, std::uint8_t* buffer,
                                       std::int32_t count, std::int32_t mode) {
    auto fn = Bind(entries_.Read_USB);
    return fn != nullptr ? fn(handle, buffer, count, mode) : -1;
}

std::int32_t ZarvoApiLibrary::Status_USB(std::int32_t handle) {
    auto fn = Bind(entries_.Status_USB);
    return fn != nullptr ? fn(handle) : -1;
}

} // namespace zarvo::usbtester
