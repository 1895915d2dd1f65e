// lock_judgement.h - what the content of a lock file found in place says (port_lock.h), apart
// from the file: the rule that judges it, on its own for the fuzz harness and the tests.
//
//   JudgeLockContent(content, young)
//       content: the file's first 4 KiB or so; young: the file was changed less than 5 s
//       ago. Held when it names a live process that runs the recorded program (or none is
//       recorded), or when it is empty and young; otherwise stale, with why as a user reads
//       it (the file's own words in it are the caller's to show escaped). The process named
//       is asked of the system: kill(pid, 0) and /proc/PID/exe.
//   ExecutableName(pid)
//       the file name of a process's executable, as /proc/PID/exe names it; empty when
//       unknown
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace zarvo::ports {

enum class LockState { Held, Stale };

struct LockJudgement {
    LockState state;
    std::string why; // for a stale file: what makes it stale, as a user reads it
};

LockJudgement JudgeLockContent(std::string_view content, bool young);

std::string ExecutableName(pid_t pid);

} // namespace zarvo::ports
