// output_file.h - the one way the kit opens a file a user names for it to write (the
// virtual printer's --record, the tools' --log), safe when it runs as root beside folders
// that every user may write to.
//
// A machine may leave the kernel's fs.protected_symlinks and fs.protected_regular off, so
// the open applies their rules itself, walking the path one name at a time:
//   - a symbolic link in a sticky, world-writable folder (/tmp, /var/tmp, /run/lock) is
//     followed only when it belongs to the running user or to the folder's owner;
//   - an existing regular file or named pipe in such a folder is opened only when it
//     belongs to the running user or to the folder's owner;
//   - a missing file is created under its own name only (O_CREAT | O_EXCL | O_NOFOLLOW),
//     never through a symbolic link, dangling or not.
// A named pipe or device given on purpose (--record /dev/stdout, a pipe of the user's own)
// is opened as it is: the open waits for a pipe's reader, as a shell's redirection does.
// The links the kernel keeps under /proc (/dev/stdout ends in /proc/self/fd/1) are followed
// by the kernel, since they name open files rather than paths.
//
//   OpenOutputFile(path, mode)
//       fd >= 0 (close-on-exec; the caller closes it): with kTruncate a regular file is
//       emptied, once it has passed the checks; with kAppend every write goes to its end.
//       fd -1 and reason, one line without the path, when the file is refused or the
//       system refuses it ("a symbolic link that user 65534 put in the sticky folder
//       /tmp: not followed", "No such file or directory").
#pragma once

#include <string>
#include <string_view>

namespace zarvo::files {

enum class WriteMode { kTruncate, kAppend };

struct OutputFile {
    int fd = -1;
    std::string reason; // empty when fd >= 0
};

OutputFile OpenOutputFile(const std::string& path, WriteMode mode);

// Writes all of `bytes`, again after a signal and after a short write. false when the
// system refuses a write (errno says why) or takes nothing (errno as it was).
bool WriteAll(int fd, std::string_view bytes);

} // namespace zarvo::files
