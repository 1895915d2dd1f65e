// usb_library_entries.h - the entries of the two USB libraries, each named once, for every
// program and test that loads them by name.
//
//   ZarvoEntries     libzarvo.so: the functions proc_address and ordinal_9, and the eight
//                    exported variables that hold the operations once proc_address returned 0
//   ZarvoApiEntries  libzarvo_api.so: seven functions, each bound by its name
//   BindFunction(module, entry), ReadOperation(module, entry)
//                    look one entry up: a function by its symbol, an operation through the
//                    variable that holds it; false (the entry null) when it is missing
//   BindZarvoFunctions, ReadZarvoOperations, BindZarvoApi
//                    the same for every entry of a group; the names not found, blank-separated
//
// An entry is called as the library names it, `entries.Locate_Device(1, 0)`; calling one
// that is still null is the caller's fault, as with any null function pointer.
#pragma once

#include "zarvo/zarvo.h"
#include "zarvo/zarvo_api.h"

#include <string>
#include <utility>

namespace zarvo {

template <typename Function> struct LibraryEntry {
    const char* name;
    Function call = nullptr;

    template <typename... Args> auto operator()(Args&&... args) const {
        return call(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return call != nullptr; }
};

struct ZarvoEntries {
    LibraryEntry<decltype(&::proc_address)> proc_address{"proc_address"};
    LibraryEntry<decltype(&::ordinal_9)> ordinal_9{"ordinal_9"};

    LibraryEntry<decltype(::Get_Handle)> Get_Handle{"Get_Handle"};
    LibraryEntry<decltype(::Locate_Device)> Locate_Device{"Locate_Device"};
    LibraryEntry<decltype(::Close_Port)> Close_Port{"Close_Port"};
    LibraryEntry<decltype(::USB_Status)> USB_Status{"USB_Status"};
    LibraryEntry<decltype(::Read_Data)> Read_Data{"Read_Data"};
    LibraryEntry<decltype(::Write_Data)> Write_Data{"Write_Data"};
    LibraryEntry<decltype(::Timeout_Port)> Timeout_Port{"Timeout_Port"};
    LibraryEntry<decltype(::USB_Control)> USB_Control{"USB_Control"};

    template <typename Visit> void ForEachFunction(Visit&& visit) {
        visit(proc_address);
        visit(ordinal_9);
    }
    template <typename Visit> void ForEachOperation(Visit&& visit) {
        visit(Get_Handle);
        visit(Locate_Device);
        visit(Close_Port);
        visit(USB_Status);
        visit(Read_Data);
        visit(Write_Data);
        visit(Timeout_Port);
        visit(USB_Control);
    }
};

struct ZarvoApiEntries {
    LibraryEntry<decltype(&::USB_Find)> USB_Find{"USB_Find"};
    LibraryEntry<decltype(&::USB_LocateAndOpenDevice)> USB_LocateAndOpenDevice{
        "USB_LocateAndOpenDevice"};
    LibraryEntry<decltype(&::USB_Close)> USB_Close{"USB_Close"};
    LibraryEntry<decltype(&::USB_Timeout)> USB_Timeout{"USB_Timeout"};
    LibraryEntry<decltype(&::Write_USB)> Write_USB{"Write_USB"};
    LibraryEntry<decltype(&::Read_USB)> Read_USB{"Read_USB"};
    LibraryEntry<decltype(&::Status_USB)> Status_USB{"Status_USB"};

    template <typename Visit> void ForEach(Visit&& visit) {
        visit(USB_Find);
        visit(USB_LocateAndOpenDevice);
        visit(USB_Close);
        visit(USB_Timeout);
        visit(Write_USB);
        visit(Read_USB);
        visit(Status_USB);
    }
};

// The symbol of that name, or null.
void* FindSymbol(void* module, const char* name);

template <typename Function> bool BindFunction(void* module, LibraryEntry<Function>& entry) {
    entry.call = reinterpret_cast<Function>(FindSymbol(module, entry.name));
    return entry.call != nullptr;
}

template <typename Function> bool ReadOperation(void* module, LibraryEntry<Function>& entry) {
    const auto* variable = static_cast<const Function*>(FindSymbol(module, entry.name));
    entry.call = variable != nullptr ? *variable : nullptr;
    return entry.call != nullptr;
}

std::string BindZarvoFunctions(void* module, ZarvoEntries& entries);
std::string ReadZarvoOperations(void* module, ZarvoEntries& entries);
std::string BindZarvoApi(void* module, ZarvoApiEntries& entries);

} // namespace zarvo
