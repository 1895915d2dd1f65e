// usb_library.h - the run-time binding of the USB access library libzarvo.so, for usbcon and
// zarvo.
//
//   Load(errorNumber, program)  load "libzarvo.so" by name; false with the system's error
//                       number, and the reason on standard error after the program's name
//   ResolveEntries()    look up proc_address and ordinal_9; false when either is missing
//   ResolveOperations() after proc_address returned 0: read the eight operation variables;
//                       false when one is missing or still null
//                       (both leave the names they could not find in `missing`)
//   Release()           unload the library and forget every entry
//
// The program is not linked against the library, so a missing library is a message of the
// program and not a loader failure before main. The library is looked up the loader's usual
// way for a bare file name: LD_LIBRARY_PATH, then the program's own run path ($ORIGIN/../lib),
// then the system's library folders; never the current directory (unless LD_LIBRARY_PATH says
// so).
//
// The entries (usb_library_entries.h) are public members named as the library names them, so
// the menu code reads as calls into the library: library.Locate_Device(1, 0). Each is null
// until resolved. This layer makes no decision of its own; what a result means is the
// caller's business.
#pragma once

#include "zarvo/common/usb_library_entries.h"

#include <cstdint>
#include <string>

namespace zarvo {

class UsbLibrary : public ZarvoEntries {
public:
    static constexpr char kFileName[] = "libzarvo.so";

    // The error number of a failed load (library_loader.h): ENOENT when no folder searched
    // holds a file of that name, EACCES when the file found cannot be read, ENOEXEC when it is
    // no usable library. The reason (the folders searched or the file found, and the loader's
    // text) goes to standard error as one line, so that the console output keeps its fixed
    // form.
    bool Load(int& errorNumber, const char* program = "usbcon");
    bool ResolveEntries();
    bool ResolveOperations();
    void Release();

    bool Loaded() const { return moduleHandle != nullptr; }

    // The loader's handle; passed to proc_address.
    void* moduleHandle = nullptr;
    // The names the last ResolveEntries or ResolveOperations did not find, blank-separated.
    std::string missing;

private:
    void ForgetEntries();
};

} // namespace zarvo
