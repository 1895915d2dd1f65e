// regular_file.h - reading a small file that anyone may have put in place of the expected
// one (a lock file in the world-writable lock folder, a ports.conf): a named pipe, a device
// or an endless file must neither hold the reader nor be read without end.
//
//   OpenRegularFile(path, links)
//       opens path read-only without waiting (O_NONBLOCK, so a named pipe without a writer
//       or a device cannot hold the caller) and keeps it only when it is a regular file.
//       With Links::kRefuse a symbolic link as the last name is refused too, said with its
//       target. fd >= 0 (close-on-exec, the caller closes it), or fd -1, missing set when
//       nothing is there, notRegular when something other than a regular file is, and
//       reason as one line without the path: "a named pipe, not a regular file", "a
//       symbolic link to /nowhere, not a regular file", or the system's.
//   ReadSmallFile(path, limit, links)
//       the whole file, when OpenRegularFile takes it and it holds at most limit bytes;
//       otherwise reason says why ("larger than 65536 bytes").
//   ReadAtMost(fd, limit, text)
//       reads fd to its end into text; false, with errno, when it fails or holds more.
#pragma once

#include <cstddef>
#include <string>

namespace zarvo::files {

enum class Links { kFollow, kRefuse };

struct InputFile {
    int fd = -1;
    bool missing = false;
    bool notRegular = false; // a pipe, a device, a folder, or a link refused
    std::string reason;      // empty when fd >= 0
};

struct SmallFile {
    bool read = false;
    bool missing = false;
    std::string text;
    std::string reason; // empty when read
};

InputFile OpenRegularFile(const std::string& path, Links links);
SmallFile ReadSmallFile(const std::string& path, std::size_t limit, Links links);
bool ReadAtMost(int fd, std::size_t limit, std::string& text);

} // namespace zarvo::files
