// library_loader.h - loading one of the USB access libraries by its file name.
//
//   LoadLibraryByName(fileName)           the handle, or null
//   LoadLibraryByName(fileName, failure)  the same; on failure *failure says why
//
// Both dlopen(fileName, RTLD_NOW | RTLD_LOCAL) through the program's own search path:
// LD_LIBRARY_PATH, then the run path of the program ($ORIGIN/../lib), then the system's
// folders and library cache; never the current directory.
#pragma once

#include <string>

namespace zarvo {

// Why a library could not be loaded. The loader itself leaves no error number, so the
// folders it searched are looked at again: errorNumber is ENOENT when none holds a file of
// that name, the error of opening the first file found when it cannot be read (EACCES), and
// ENOEXEC when it can be read but is no usable library (not a shared object, another
// architecture, a missing dependency or symbol).
struct LibraryLoadFailure {
    int errorNumber = 0;
    // One line, no newline: the name, the folders searched or the file found, and the
    // loader's own text.
    std::string description;
};

void* LoadLibraryByName(const char* fileName);
void* LoadLibraryByName(const char* fileName, LibraryLoadFailure* failure);

} // namespace zarvo
