/*
 * Starts a program whose environment points it at the emulated bus, and waits for its end inside a
 * GLib main loop. The loop runs on the default context, so other sources attached there are served
 * meanwhile. The child watch stores the exit status in a Wait on RunOnBus's stack and quits the
 * loop. The signal handlers do not quit it, so the wait lasts until the program has ended.
 */
#include "usb_child_program.h"

#include "glib_handles.h"
#include "zarvo/vp/program_start.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kControlVariable[] = "ZARVO_VIRTUAL_USB_CONTROL";

struct Wait {
    GMainLoop* loop;
    int exitStatus = 1;
};

void OnProgramExit(GPid pid, gint status, gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    wait->exitStatus = ShellExitStatus(status);
    g_spawn_close_pid(pid);
    g_main_loop_quit(wait->loop);
}

// Ctrl-C reaches the program too (one process group); the face waits for it to end.
gboolean OnInterrupt(gpointer) {
    return G_SOURCE_CONTINUE;
}

// A request to end the face is passed on to the program, which is waited for.
gboolean OnTerminate(gpointer pid) {
    kill(static_cast<pid_t>(GPOINTER_TO_INT(pid)), SIGTERM);
    return G_SOURCE_CONTINUE;
}

GTextList ProgramEnvironment(const std::string& umockdevDir, const std::string& controlPath) {
    // This is a copy of our own environment, which itself stays unchanged. Each g_environ_setenv
    // may move the array, so its result has to replace the old pointer.
    gchar** environment = g_get_environ();
    const char* preloaded = g_environ_getenv(environment, "LD_PRELOAD");
    // Libraries already preloaded are kept behind ours: "a.so" becomes
    // "libumockdev-preload.so.0:a.so".
    const std::string preload =
        preloaded && *preloaded ? std::string(kPreload) + ":" + preloaded : std::string(kPreload);
    environment = g_environ_setenv(environment, "LD_PRELOAD", preload.c_str(), TRUE);
    environment = g_environ_setenv(environment, "UMOCKDEV_DIR", umockdevDir.c_str(), TRUE);
    environment = g_environ_setenv(environment, kControlVariable, controlPath.c_str(), TRUE);
    return GTextList(environment);
}

} // namespace

// Checked ahead because the dynamic loader only warns about a preload library it cannot find and
// starts the program all the same.
bool FindPreload(std::string* error) {
    const std::string preloadFile = std::string(ZARVO_UMOCKDEV_LIBDIR) + "/" + kPreload;
    if (access(preloadFile.c_str(), R_OK) != 0) {
        *error = "cannot find " + preloadFile + " (install the Debian package umockdev)";
        return false;
    }
    return true;
}

int RunOnBus(const std::vector<std::string>& program, const std::string& umockdevDir,
             const std::string& controlPath, std::string* error) {
    const GTextList environment = ProgramEnvironment(umockdevDir, controlPath);
    std::vector<char*> argv;
    for (const std::string& word : program) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    GPid pid = 0;
    GError* failure = nullptr;
    // The child must be left unreaped, or the watch below could not collect its status. Without
    // the stdin flag GLib would connect the program's input to /dev/null.
    const gboolean spawned =
        g_spawn_async(nullptr, argv.data(), environment.get(),
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                               G_SPAWN_CHILD_INHERITS_STDIN),
                      nullptr, nullptr, &pid, &failure);
    // The error gets its owner before the test, so it is freed on leaving the branch. The message
    // uses program[0], so program needs at least one word.
    if (const GErrorPtr reason{failure}; !spawned) {
        *error = "cannot run " + program[0] + ": " + (reason ? reason->message : "?");
        return -1;
    }
    const GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    Wait wait{loop.get()};
    // With a source attached, SIGINT no longer ends this process by its default action.
    const guint interrupt = g_unix_signal_add(SIGINT, OnInterrupt, nullptr);
    const guint terminate = g_unix_signal_add(SIGTERM, OnTerminate, GINT_TO_POINTER(pid));
    g_child_watch_add(pid, OnProgramExit, &wait);
    g_main_loop_run(loop.get());
    // The child watch goes away by itself after firing, but the signal sources ask to continue and
    // must be removed. The SIGTERM one also carries a pid that is no longer ours to signal.
    g_source_remove(interrupt);
    g_source_remove(terminate);
    return wait.exitStatus;
}

} // namespace zarvo::vp
