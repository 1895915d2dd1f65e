// library_loader.h - loading one of the USB access libraries by its file name.
#pragma once

namespace zarvo {

// dlopen(fileName, RTLD_NOW | RTLD_LOCAL) through the program's own search path:
// LD_LIBRARY_PATH, then the run path of the program ($ORIGIN/../lib), then the system's
// folders; never the current directory. The handle, or null with dlerror() and errno
// telling why.
void* LoadLibraryByName(const char* fileName);

} // namespace zarvo
