#include "zarvo/common/library_loader.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

// The folders the loader searches for a bare file name on behalf of the program, in order
// (LD_LIBRARY_PATH, the run path, the system's folders), as the loader itself reports them.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (program == nullptr || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return folders;
    }
    std::unique_ptr<char[]> storage(new char[size.dls_size]);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.get());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 &&
        dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned i = 0; i < info->dls_cnt; ++i) {
            folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    return folders;
}

std::string Joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) {
        text += (text.empty() ? "" : ", ") + folder;
    }
    return text;
}

LibraryLoadFailure DescribeFailure(const char* fileName, const std::string& loaderText) {
    const std::string loaderSays = loaderText.empty() ? "" : "; the loader says: " + loaderText;
    std::vector<std::string> candidates;
    std::vector<std::string> folders;
    if (std::strchr(fileName, '/') != nullptr) {
        candidates.emplace_back(fileName);
    } else {
        folders = SearchFolders();
        for (const std::string& folder : folders) {
            candidates.push_back(folder + "/" + fileName);
        }
    }
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int openError = errno;
            return {openError, std::string(fileName) + ": cannot read " + path + ": " +
                                   std::strerror(openError) + loaderSays};
        }
        ::close(fd);
        return {ENOEXEC,
                std::string(fileName) + ": " + path + " is not a usable library" + loaderSays};
    }
    // Not in any folder: the system's library cache has no entry for it either, or the
    // loader would have found it.
    return {ENOENT,
            std::string(fileName) + ": not found in " +
                (folders.empty() ? std::string("the system's library folders") : Joined(folders)) +
                " or the system's library cache" + loaderSays};
}

} // namespace

void* LoadLibraryByName(const char* fileName) {
    return LoadLibraryByName(fileName, nullptr);
}

void* LoadLibraryByName(const char* fileName, LibraryLoadFailure* failure) {
    // dlmopen into the base namespace loads as dlopen does, except that the search uses the
    // run path of the program even when a sanitizer runtime intercepts dlopen: the loader
    // would otherwise search the run path of the interceptor's library and miss $ORIGIN/../lib.
    void* handle = dlmopen(LM_ID_BASE, fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && failure != nullptr) {
        const char* text = dlerror();
        *failure = DescribeFailure(fileName, text != nullptr ? text : "");
    }
    return handle;
}

} // namespace zarvo
