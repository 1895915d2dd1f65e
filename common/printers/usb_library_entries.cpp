/*
 * Runs one lookup over a whole group of entries and collects the names that failed; a miss does
 * not stop the pass, so the list is complete and an empty text means success.
 */
#include "zarvo/common/usb_library_entries.h"

#include <dlfcn.h>

namespace zarvo {

namespace {

void NoteMissing(std::string& missing, const char* name, bool found) {
    if (!found) {
        if (!missing.empty()) {
            missing += ' ';
        }
        missing += name;
    }
}

} // namespace

void* FindSymbol(void* module, const char* name) {
    // On Linux dlsym takes a null handle as the default search scope, so without this test a
    // symbol from elsewhere in the process could be bound.
    return module != nullptr ? dlsym(module, name) : nullptr;
}

std::string BindZarvoFunctions(void* module, ZarvoEntries& entries) {
    std::string missing;
    entries.ForEachFunction(
        [&](auto& entry) { NoteMissing(missing, entry.name, BindFunction(module, entry)); });
    return missing;
}

std::string ReadZarvoOperations(void* module, ZarvoEntries& entries) {
    std::string missing;
    entries.ForEachOperation(
        [&](auto& entry) { NoteMissing(missing, entry.name, ReadOperation(module, entry)); });
    return missing;
}

std::string BindZarvoApi(void* module, ZarvoApiEntries& entries) {
    std::string missing;
    entries.ForEach(
        [&](auto& entry) { NoteMissing(missing, entry.name, BindFunction(module, entry)); });
    return missing;
}

} // namespace zarvo
