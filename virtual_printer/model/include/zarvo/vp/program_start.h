// program_start.h - the program a face runs with the printer attached (the words after --).
//
//   StartProgram(program, environment, mask, error)
//       starts program[0] (searched in PATH) with its arguments, the environment given
//       (nullptr: this process's) and the signal mask `mask`, the one the face had before it
//       blocked the signals it reads through a descriptor. Returns the process, or -1 with
//       "cannot run NAME: reason" in error.
//   ShellExitStatus(status)
//       what the face ends with once the program has: its exit status, or 128 plus the
//       signal that ended it, as a shell reports them (status as waitpid gives it).
//
// posix_spawnp does nothing between its fork and the exec that could wait on a lock another
// thread holds, so a face may start its program while its threads run.
#pragma once

#include <signal.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zarvo::vp {

pid_t StartProgram(const std::vector<std::string>& program, char* const* environment,
                   const sigset_t& mask, std::string& error);
int ShellExitStatus(int status);

} // namespace zarvo::vp
