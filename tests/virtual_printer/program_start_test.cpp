// The program a face runs: who it runs as, what it finds in PATH, and what it is told when
// it cannot start.
#include "zarvo/vp/program_start.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

// Sets (or, with nullptr, unsets) a variable for one test and puts the old value back.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, because the setenv or unsetenv below may change or free the text that getenv
            // points to.
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // The optional tells a variable that was unset from one that was set to nothing, so each comes
    // back as it was.
    ~Variable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

struct ProgramRun {
    // Stays -1 when no process was started, since there is then nothing to wait for.
    int status = -1;
    std::string said; // what the program wrote to descriptor 3
};

// Starts the program with a pipe as its descriptor 3 and waits for its end.
ProgramRun RunProgram(const ProgramStart& start, std::string& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // Both ends away from 3 first, which the pipe itself may have been given.
    const int reader = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
    // F_DUPFD_CLOEXEC gives the lowest free descriptor from 10 up, so the dup2 below cannot close
    // the reader by landing on it. That dup2 also leaves 3 without the close-on-exec flag, which
    // makes it the one end of the pipe that survives the exec.
    const int writer = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    ::close(ends[0]);
    ::close(ends[1]);
    ::dup2(writer, 3);
    ::close(writer);
    sigset_t mask;
    sigemptyset(&mask);
    pid_t child = 0;
    error = StartProgram(start, mask, child);
    // The two results must agree: a negative child comes with a reason, and any other child with
    // none.
    EXPECT_EQ(child < 0, !error.empty()) << "a process, or a reason and none";
    ::close(3);
    ProgramRun run;
    char chunk[256];
    // read reports the end only when the last copy of the write end is closed, so this process
    // must close its own 3 first or the loop would wait forever. Reading before waitpid lets a
    // program that writes more than the pipe holds run to its end.
    for (ssize_t got; child > 0 && (got = ::read(reader, chunk, sizeof chunk)) > 0;) {
        run.said.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(reader);
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        run.status = ShellExitStatus(status);
    }
    return run;
}

TEST(ProgramUser, ComesFromTheOptionElseFromSudoElseIsThisProcesss) {
    if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) {
        GTEST_SKIP() << "needs root and the user nobody";
    }
    // Copied, because getpwnam returns static storage that a later lookup may overwrite.
    const passwd nobody = *::getpwnam("nobody");
    const struct Case {
        const char* option;
        const char* sudoUid;
        const char* sudoGid;
        std::optional<uid_t> uid; // nothing: this process's user
        std::string error;
    } cases[] = {
        {"", nullptr, nullptr, std::nullopt, ""},
        {"nobody", nullptr, nullptr, nobody.pw_uid, ""},
        {"", "65534", "65534", 65534, ""},
        {"root", "65534", "65534", 0, ""},
        {"zarvo-no-such-user", nullptr, nullptr, std::nullopt, "no user named zarvo-no-such-user"},
        {"", "x", nullptr, std::nullopt, "SUDO_UID and SUDO_GID name no user (give --user NAME)"},
        {"", "65534", "-1", std::nullopt, "SUDO_UID and SUDO_GID name no user (give --user NAME)"},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(std::string(given.option) +
                     " SUDO_UID=" + (given.sudoUid != nullptr ? given.sudoUid : "unset"));
        // A null value removes the variable, so the ids that a real sudo set for the test run
        // itself do not reach the cases that expect none.
        const Variable uid("SUDO_UID", given.sudoUid);
        const Variable gid("SUDO_GID", given.sudoGid);
        std::optional<ProgramUser> user;
        EXPECT_EQ(ChooseProgramUser(given.option, user), given.error);
        // An empty user stands both for a refusal and for "stay this process's user"; only the
        // error text checked above tells them apart. A failed ASSERT returns from the test, and
        // the two Variables still restore the environment.
        ASSERT_EQ(user.has_value(), given.uid.has_value());
        if (user) {
            EXPECT_EQ(user->uid, *given.uid);
        }
    }
}

TEST(StartProgram, RunsAsTheUserWithItsGroupsAndNames) {
    if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) {
        GTEST_SKIP() << "needs root and the user nobody";
    }
    std::optional<ProgramUser> user;
    ASSERT_EQ(ChooseProgramUser("nobody", user), "");
    std::string error;
    // The shell reports its ids and names on descriptor 3. HOME is given here as well, to show
    // that the user's own home wins over it, while ZARVO_X must come through unchanged.
    const ProgramRun run = RunProgram(
        {{"sh", "-c", R"(echo "$(id -u) $(id -g) $(id -G) $USER $LOGNAME $HOME $ZARVO_X" >&3)"},
         {"ZARVO_X=set", "HOME=/ignored"},
         user},
        error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(run.status, 0);
    // The third field lists all groups, so it equals the gid only if the groups of the calling
    // root process were dropped. With uid and gid 65534 and the home /nonexistent the line is
    // "65534 65534 65534 nobody nobody /nonexistent set".
    EXPECT_EQ(run.said, std::to_string(user->uid) + " " + std::to_string(user->gid) + " " +
                            std::to_string(user->gid) + " nobody nobody " + user->home + " set\n");
}

TEST(StartProgram, SaysWhyAProgramDoesNotStart) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zarvo-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A stream creates its file without any execute bit, and without one even root may not run it.
    std::ofstream(folder / "not-executable") << "#!/bin/sh\n";
    std::ofstream(folder / "here") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(folder / "here", std::filesystem::perms::owner_all);
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    const struct Case {
        const char* path; // PATH for the search
        std::string program;
        std::string error;
    } cases[] = {
        {"/usr/bin:/bin", "/nonexistent/program",
         "cannot run /nonexistent/program: No such file or directory"},
        {"/usr/bin:/bin", "zarvo-no-such-program",
         "cannot run zarvo-no-such-program: No such file or directory"},
        {"/usr/bin:/bin", "./not-executable", "cannot run ./not-executable: Permission denied"},
        // An empty entry would be the current folder: it is not searched.
        {":/usr/bin", "here", "cannot run here: No such file or directory"},
        {"/usr/bin::/bin", "here", "cannot run here: No such file or directory"},
    };
    // An executable "here" lies in the current folder, so the last two cases would start it if an
    // empty entry were searched. The checks are EXPECTs, so that a failure still reaches the lines
    // that restore the folder.
    for (const Case& given : cases) {
        SCOPED_TRACE(given.program);
        const Variable path("PATH", given.path);
        std::string error;
        const ProgramRun run = RunProgram({{given.program}, {}, {}}, error);
        EXPECT_EQ(error, given.error);
        EXPECT_EQ(run.status, -1);
    }
    const Variable path("PATH", "/usr/bin:/bin");
    std::string error;
    // With a slash the name is a path and PATH plays no part, so the file that the search did not
    // find runs and exits with 0.
    EXPECT_EQ(RunProgram({{"./here"}, {}, {}}, error).status, 0) << error;
    // The current folder belongs to the whole process, so it is put back before the temporary one
    // is removed; later tests would otherwise start in a folder that is gone.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zarvo::vp
