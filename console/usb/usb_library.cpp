#include "usb_library.h"

#include "common/library_loader.h"

#include <cstdio>
#include <dlfcn.h>

namespace zarvo {

namespace {

// Reads the exported variable `name`, which holds the address of one operation.
template <typename Function> bool ReadOperation(void* module, const char* name, Function& out) {
    // dlsym returns the address of the library's variable, hence the extra dereference. A missing
    // symbol and a variable still holding null both end as false.
    void* variable = dlsym(module, name);
    out = variable ? *static_cast<Function*>(variable) : nullptr;
    return out != nullptr;
}

// Here the symbol is the function itself, so its address is converted without a dereference.
template <typename Function> bool ResolveFunction(void* module, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(module, name));
    return out != nullptr;
}

} // namespace

// errorNumber is written only on failure; on success the caller's value stays.
bool UsbLibrary::Load(int& errorNumber) {
    LibraryLoadFailure failure;
    moduleHandle = LoadLibraryByName(kFileName, &failure);
    if (moduleHandle != nullptr) {
        return true;
    }
    errorNumber = failure.errorNumber;
    std::fprintf(stderr, "usbcon: %s\n", failure.description.c_str());
    return false;
}

bool UsbLibrary::ResolveEntries() {
    const bool procAddress = ResolveFunction(moduleHandle, "proc_address", proc_address);
    const bool enumeration = ResolveFunction(moduleHandle, "ordinal_9", ordinal_9);
    return procAddress && enumeration;
}

bool UsbLibrary::ResolveOperations() {
    bool all = true;
    all &= ReadOperation(moduleHandle, "Get_Handle", Get_Handle);
    all &= ReadOperation(moduleHandle, "Locate_Device", Locate_Device);
    all &= ReadOperation(moduleHandle, "Close_Port", Close_Port);
    all &= ReadOperation(moduleHandle, "USB_Status", USB_Status);
    all &= ReadOperation(moduleHandle, "Read_Data", Read_Data);
    all &= ReadOperation(moduleHandle, "Write_Data", Write_Data);
    all &= ReadOperation(moduleHandle, "Timeout_Port", Timeout_Port);
    all &= ReadOperation(moduleHandle, "USB_Control", USB_Control);
    return all;
}

// May be called again or without a loaded library, as the null test then skips dlclose. The
// entries are cleared because they would otherwise point into unmapped code.
void UsbLibrary::Release() {
    if (moduleHandle != nullptr) {
        dlclose(moduleHandle);
        moduleHandle = nullptr;
    }
    ForgetEntries();
}

void UsbLibrary::ForgetEntries() {
    proc_address = nullptr;
    ordinal_9 = nullptr;
    Get_Handle = nullptr;
    Locate_Device = nullptr;
    Close_Port = nullptr;
    USB_Status = nullptr;
    Read_Data = nullptr;
    Write_Data = nullptr;
    Timeout_Port = nullptr;
    USB_Control = nullptr;
}

} // namespace zarvo
