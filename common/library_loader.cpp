#include "library_loader.h"

#include <dlfcn.h>

namespace zarvo {

void* LoadLibraryByName(const char* fileName) {
    // dlmopen into the base namespace loads as dlopen does, except that the search uses the
    // run path of the program even when a sanitizer runtime intercepts dlopen: the loader
    // would otherwise search the run path of the interceptor's library and miss $ORIGIN/../lib.
    return dlmopen(LM_ID_BASE, fileName, RTLD_NOW | RTLD_LOCAL);
}

} // namespace zarvo
