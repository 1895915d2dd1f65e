/*
 * Keeps one loader handle and the entries looked up through it in step: load first, then resolve,
 * and release both together.
 */
#include "zarvo/common/usb_library.h"

#include "zarvo/common/library_loader.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace zarvo {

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
    missing = BindZarvoFunctions(moduleHandle, *this);
    return missing.empty();
}

bool UsbLibrary::ResolveOperations() {
    missing = ReadZarvoOperations(moduleHandle, *this);
    return missing.empty();
}

void UsbLibrary::Release() {
    if (moduleHandle != nullptr) {
        dlclose(moduleHandle);
        moduleHandle = nullptr;
    }
    // Entries resolved earlier point into the library just unloaded, so they must not outlive it.
    ForgetEntries();
}

void UsbLibrary::ForgetEntries() {
    // Assigns the base part alone, so moduleHandle and missing keep their values.
    static_cast<ZarvoEntries&>(*this) = ZarvoEntries{};
}

} // namespace zarvo
