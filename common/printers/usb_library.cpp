#include "zarvo/common/usb_library.h"

#include "zarvo/common/library_loader.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace zarvo {

namespace {

// Reads the exported variable `name`, which holds the address of one operation.
template <typename Function> bool ReadOperation(void* module, const char* name, Function& out) {
    void* variable = dlsym(module, name);
    out = variable ? *static_cast<Function*>(variable) : nullptr;
    return out != nullptr;
}

template <typename Function> bool ResolveFunction(void* module, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(module, name));
    return out != nullptr;
}

} // namespace

bool UsbLibrary::Load(int& errorNumber, const char* program) {
    LibraryLoadFailure failure;
    moduleHandle = LoadLibraryByName(kFileName, &failure);
    if (moduleHandle != nullptr) {
        return true;
    }
    errorNumber = failure.errorNumber;
    std::fprintf(stderr, "%s: %s\n", program, failure.description.c_str());
    return false;
}

bool UsbLibrary::ResolveEntries() {
    missing.clear();
    NoteMissing("proc_address", ResolveFunction(moduleHandle, "proc_address", proc_address));
    NoteMissing("ordinal_9", ResolveFunction(moduleHandle, "ordinal_9", ordinal_9));
    return missing.empty();
}

bool UsbLibrary::ResolveOperations() {
    missing.clear();
    NoteMissing("Get_Handle", ReadOperation(moduleHandle, "Get_Handle", Get_Handle));
    NoteMissing("Locate_Device", ReadOperation(moduleHandle, "Locate_Device", Locate_Device));
    NoteMissing("Close_Port", ReadOperation(moduleHandle, "Close_Port", Close_Port));
    NoteMissing("USB_Status", ReadOperation(moduleHandle, "USB_Status", USB_Status));
    NoteMissing("Read_Data", ReadOperation(moduleHandle, "Read_Data", Read_Data));
    NoteMissing("Write_Data", ReadOperation(moduleHandle, "Write_Data", Write_Data));
    NoteMissing("Timeout_Port", ReadOperation(moduleHandle, "Timeout_Port", Timeout_Port));
    NoteMissing("USB_Control", ReadOperation(moduleHandle, "USB_Control", USB_Control));
    return missing.empty();
}

void UsbLibrary::NoteMissing(const char* name, bool found) {
    if (!found) {
        if (!missing.empty()) {
            missing += ' ';
        }
        missing += name;
    }
}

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
