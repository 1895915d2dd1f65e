// program_start.h - the program a face runs with the printer attached (the words after --).
//
//   ChooseProgramUser(name, user)
//       who the program runs as: the user `name` (--user NAME), else, in a face run as root
//       through sudo, the user who called sudo (SUDO_UID, SUDO_GID), else nobody else (user
//       left empty: the face's own user). Returns what is wrong ("no user named x"), or "".
//   StartProgram(start, mask, child)
//       starts start.program[0] (searched in PATH) with its arguments, this process's
//       environment with start.settings put in, the signal mask `mask` (the one the face had
//       before it blocked the signals it reads through a descriptor) and, with start.user,
//       as that user: its groups, and its HOME, USER, LOGNAME and SHELL in the environment.
//       The process goes into child; returns "cannot run NAME: reason" (child -1) when it
//       cannot be started, else "".
//   ShellExitStatus(status)
//       what the face ends with once the program has: its exit status, or 128 plus the
//       signal that ended it, as a shell reports them (status as waitpid gives it).
//
// Between its fork and the program's exec the child makes system calls only, nothing that
// could wait on a lock another thread held, so a face may start its program while its
// threads run.
#pragma once

#include <optional>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zarvo::vp {

struct ProgramUser {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string home;
    std::string shell;
};

struct ProgramStart {
    std::vector<std::string> program;
    std::vector<std::string> settings; // "NAME=VALUE", each in place of NAME's value
    std::optional<ProgramUser> user;
};

[[nodiscard]] std::string ChooseProgramUser(const std::string& name,
                                            std::optional<ProgramUser>& user);
[[nodiscard]] std::string StartProgram(const ProgramStart& start, const sigset_t& mask,
                                       pid_t& child);
int ShellExitStatus(int status);

} // namespace zarvo::vp
