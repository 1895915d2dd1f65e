#include "zarvo/vp/program_start.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace zarvo::vp {
namespace {

// What PATH holds when it is unset, as the C library takes it for a search.
constexpr char kDefaultPath[] = "/usr/local/bin:/usr/bin:/bin";

// What the child tells through its pipe when the program does not start.
struct StartFailure {
    int asUser; // 1: the switch to the user failed, 0: the exec
    int error;
};

ProgramUser UserOf(const passwd& entry, gid_t gid) {
    ProgramUser user{entry.pw_name, entry.pw_uid, gid, {}, entry.pw_dir, entry.pw_shell};
    int count = 16;
    user.groups.resize(static_cast<std::size_t>(count));
    while (::getgrouplist(entry.pw_name, gid, user.groups.data(), &count) < 0) {
        user.groups.resize(static_cast<std::size_t>(count));
    }
    user.groups.resize(static_cast<std::size_t>(count));
    return user;
}

std::optional<unsigned> IdOf(const char* text) {
    unsigned id = 0;
    const std::string_view digits(text);
    const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (failed != std::errc{} || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return id;
}

// The file an exec with a search would run for name; empty, errno set, when there is none.
// An empty entry of PATH would stand for the current folder: it is passed over.
std::string FindInPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr && *path != '\0' ? path : kDefaultPath;
    int failure = ENOENT;
    while (!folders.empty()) {
        const std::size_t end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        folders = end == std::string_view::npos ? std::string_view{} : folders.substr(end + 1);
        if (folder.empty()) {
            continue;
        }
        const std::string candidate = std::string(folder) + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            failure = EACCES;
        }
    }
    errno = failure;
    return {};
}

// This process's environment with the settings put in, and the user's own names.
std::vector<std::string> EnvironmentOf(const ProgramStart& start) {
    std::vector<std::string> settings = start.settings;
    if (start.user) {
        settings.push_back("USER=" + start.user->name);
        settings.push_back("LOGNAME=" + start.user->name);
        if (!start.user->home.empty()) {
            settings.push_back("HOME=" + start.user->home);
        }
        if (!start.user->shell.empty()) {
            settings.push_back("SHELL=" + start.user->shell);
        }
    }
    const auto setHere = [&settings](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& setting : settings) {
            if (setting.starts_with(name)) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!setHere(*entry)) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: system calls only, whatever the threads of the parent held at the fork.
[[noreturn]] void BecomeProgram(const ProgramStart& start, const char* file, char* const* argv,
                                char* const* envp, const sigset_t& mask, int report) {
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    StartFailure failure{0, 0};
    if (const auto& user = start.user) {
        if (::syscall(SYS_setgroups, user->groups.size(), user->groups.data()) != 0 ||
            ::syscall(SYS_setresgid, user->gid, user->gid, user->gid) != 0 ||
            ::syscall(SYS_setresuid, user->uid, user->uid, user->uid) != 0) {
            failure = {1, errno};
        }
    }
    if (failure.asUser == 0) {
        ::execve(file, argv, envp);
        failure.error = errno;
    }
    [[maybe_unused]] const ssize_t told = ::write(report, &failure, sizeof failure);
    ::_exit(127);
}

} // namespace

std::string ChooseProgramUser(const std::string& name, std::optional<ProgramUser>& user) {
    user.reset();
    if (!name.empty()) {
        const passwd* entry = ::getpwnam(name.c_str());
        if (entry == nullptr) {
            return "no user named " + name;
        }
        user = UserOf(*entry, entry->pw_gid);
        return {};
    }
    const char* sudoUid = std::getenv("SUDO_UID");
    if (::geteuid() != 0 || sudoUid == nullptr) {
        return {};
    }
    const std::optional<unsigned> uid = IdOf(sudoUid);
    const char* sudoGid = std::getenv("SUDO_GID");
    const std::optional<unsigned> gid = sudoGid != nullptr ? IdOf(sudoGid) : std::nullopt;
    if (!uid || (sudoGid != nullptr && !gid)) {
        return "SUDO_UID and SUDO_GID name no user (give --user NAME)";
    }
    const passwd* entry = ::getpwuid(*uid);
    if (entry == nullptr) {
        user = ProgramUser{std::to_string(*uid), *uid, gid.value_or(*uid),
                           {gid.value_or(*uid)}, {},   {}};
        return {};
    }
    user = UserOf(*entry, gid.value_or(entry->pw_gid));
    return {};
}

std::string StartProgram(const ProgramStart& start, const sigset_t& mask, pid_t& child) {
    child = -1;
    const std::string& name = start.program.front();
    const std::string file = FindInPath(name);
    if (file.empty()) {
        return "cannot run " + name + ": " + std::strerror(errno);
    }
    std::vector<std::string> words = start.program;
    std::vector<std::string> environment = EnvironmentOf(start);
    const std::vector<char*> argv = Pointers(words);
    const std::vector<char*> envp = Pointers(environment);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return "cannot run " + name + ": " + std::strerror(errno);
    }
    const pid_t forked = ::fork();
    if (forked == 0) {
        BecomeProgram(start, file.c_str(), argv.data(), envp.data(), mask, report[1]);
    }
    const int forkError = errno;
    ::close(report[1]);
    StartFailure failure{0, 0};
    ssize_t got = -1;
    if (forked > 0) {
        do {
            got = ::read(report[0], &failure, sizeof failure);
        } while (got < 0 && errno == EINTR);
    }
    ::close(report[0]);
    if (forked < 0 || got == static_cast<ssize_t>(sizeof failure)) {
        if (forked > 0) {
            ::waitpid(forked, nullptr, 0);
        }
        return "cannot run " + name +
               (failure.asUser != 0 ? " as " + start.user->name : std::string()) + ": " +
               std::strerror(forked < 0 ? forkError : failure.error);
    }
    child = forked;
    return {};
}

int ShellExitStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // SIGTERM (15) gives 143.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

} // namespace zarvo::vp
