/*
 * Starts a program with a chosen environment and signal mask, and turns its wait status into a
 * shell's exit number. Waiting for the process is left to the caller.
 */
#include "zarvo/vp/program_start.h"

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace zarvo::vp {

pid_t StartProgram(const std::vector<std::string>& program, char* const* environment,
                   const sigset_t& mask, std::string& error) {
    std::vector<char*> argv;
    for (const std::string& word : program) {
        // The pointers borrow the strings of program, which must hold at least the program's name.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    // Without the SETSIGMASK flag the child would inherit the face's blocked signals.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setsigmask(&attributes, &mask);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(),
                                      environment != nullptr ? environment : environ);
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (failed != 0) {
        error = "cannot run " + program[0] + ": " + std::strerror(failed);
        return -1;
    }
    return child;
}

int ShellExitStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // SIGTERM (15) gives 143.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

} // namespace zarvo::vp
