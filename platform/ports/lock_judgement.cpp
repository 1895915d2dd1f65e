/*
 * Decides from a lock file's text alone whether the port is still held, asking the system only
 * about the process the text names. JudgeLockContent narrows in steps, empty file, process id,
 * live process, program name, and the first step that fails makes the lock stale. ExecutableName
 * supplies the running side of the last comparison. PortLock::TakeLockFile writes its result as
 * the second line, so both sides have the same form for the kit's own locks.
 */
#include "lock_judgement.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace zarvo::ports {

LockJudgement JudgeLockContent(std::string_view content, bool young) {
    if (content.empty()) {
        return young ? LockJudgement{LockState::Held, {}}
                     : LockJudgement{LockState::Stale, "it is empty"};
    }
    // Without a newline firstEnd is npos and the whole content is taken as the id.
    const std::size_t firstEnd = content.find('\n');
    std::string_view pidText = content.substr(0, firstEnd);
    while (!pidText.empty() && (pidText.front() == ' ' || pidText.front() == '\t')) {
        pidText.remove_prefix(1); // UUCP locks pad the id: "      1234"
    }
    // Wider than pid_t, so an id such as 4294967297 is seen as too large instead of wrapping round
    // to process 1.
    long long pid = 0;
    const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // Zero and negative ids must stop here: kill() would take them for process groups and could
    // report a live one.
    if (error == std::errc::result_out_of_range ||
        (error == std::errc{} && end == pidText.data() + pidText.size() &&
         (pid <= 0 || pid > std::numeric_limits<pid_t>::max()))) {
        return {LockState::Stale, "its process id " + std::string(pidText) + " is out of range"};
    }
    if (error != std::errc{} || end != pidText.data() + pidText.size()) {
        return {LockState::Stale, "it names no process"};
    }
    const auto holder = static_cast<pid_t>(pid);
    // Only ESRCH proves the process gone; EPERM means it runs under another user and still holds
    // the lock.
    if (::kill(holder, 0) != 0 && errno == ESRCH) {
        return {LockState::Stale, "its process " + std::to_string(pid) + " is gone"};
    }
    std::string recordedName;
    if (firstEnd != std::string_view::npos) {
        // For "1234\n/usr/bin/cat\nhost" firstEnd is 4 and secondEnd 17, giving the 12 characters
        // of the path. With no second newline the count is huge and substr stops at the end of the
        // content.
        const std::size_t secondEnd = content.find('\n', firstEnd + 1);
        recordedName = content.substr(firstEnd + 1, secondEnd - firstEnd - 1);
    }
    const std::string runningName = ExecutableName(holder);
    // Catches an id that was given to a different program after the holder ended. When either name
    // is unknown, the live process alone keeps the lock held.
    if (!recordedName.empty() && !runningName.empty()) {
        const std::string recordedBase = recordedName.substr(recordedName.rfind('/') + 1);
        if (recordedBase != runningName) {
            return {LockState::Stale, "its process " + std::to_string(pid) + " runs " +
                                          runningName + ", not " + recordedBase};
        }
    }
    return {LockState::Held, {}};
}

std::string ExecutableName(pid_t pid) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(length));
    // The kernel marks an executable replaced on disk; the name is still the one that runs.
    constexpr std::string_view kDeleted = " (deleted)";
    // Left in place, the suffix would make a running holder whose file was replaced differ from
    // its recorded name, and its lock would be judged stale.
    if (path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
    }
    return path.substr(path.rfind('/') + 1);
}

} // namespace zarvo::ports
