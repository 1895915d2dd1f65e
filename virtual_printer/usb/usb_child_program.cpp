/*
 * Starts programs under umockdev's preload library, first the face itself and then the user's
 * program. EnterPreload restarts the running executable with a changed environment, and in the
 * second start it finds the library loaded and returns. RunOnBus then launches the program with
 * the same LD_PRELOAD value plus the testbed's folder and the control socket's path, and runs
 * GLib's loop until the signals object reports the end. Functions that can fail return a message,
 * empty on success.
 */
#include "usb_child_program.h"

#include "glib_handles.h"
#include "zarvo/vp/program_start.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <glib-unix.h>
#include <link.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kControlVariable[] = "ZARVO_VIRTUAL_USB_CONTROL";
// Set for the face's second start under the preload, so that a preload that does not take
// ends the face instead of starting it again and again.
constexpr char kEnteredVariable[] = "ZARVO_VIRTUAL_USB_FACE_PRELOADED";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct Wait {
    GMainLoop* loop;
    FaceSignals* signals;
};

// Take() returning false is what ends the loop. The source stays installed even then, so RunOnBus
// can remove it by its id.
gboolean OnSignals(gint, GIOCondition, gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    if (!wait->signals->Take()) {
        g_main_loop_quit(wait->loop);
    }
    return G_SOURCE_CONTINUE;
}

// Whether umockdev's preload library is among the objects loaded into this process.
bool PreloadLoaded() {
    // dl_iterate_phdr stops at the first callback that returns non-zero and hands that value back,
    // so the result is 0 only when no loaded object matched.
    return dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void*) {
                   return info->dlpi_name != nullptr &&
                                  std::strstr(info->dlpi_name, "libumockdev-preload.so") != nullptr
                              ? 1
                              : 0;
               },
               nullptr) != 0;
}

// LD_PRELOAD with umockdev's library first, once.
std::string WithPreload() {
    const char* preloaded = std::getenv("LD_PRELOAD");
    if (preloaded == nullptr || *preloaded == '\0') {
        return kPreload;
    }
    const std::string given = preloaded;
    // Only a library already at the front counts as present. "libfoo.so" becomes
    // "libumockdev-preload.so.0:libfoo.so", and passing that through again leaves it unchanged, so
    // the restarted face and its program do not pile up copies.
    if (given.rfind(kPreload, 0) == 0) {
        return given;
    }
    return std::string(kPreload) + ":" + given;
}

std::vector<std::string> ProgramSettings(const std::string& umockdevDir,
                                         const std::string& controlPath) {
    return {"LD_PRELOAD=" + WithPreload(), "UMOCKDEV_DIR=" + umockdevDir,
            std::string(kControlVariable) + "=" + controlPath};
}

} // namespace

std::string FindPreload() {
    const std::string preloadFile = std::string(ZARVO_UMOCKDEV_LIBDIR) + "/" + kPreload;
    // The dynamic loader only warns about a preload it cannot find and starts the program anyway,
    // so absence has to be caught here.
    if (access(preloadFile.c_str(), R_OK) != 0) {
        return "cannot find " + preloadFile + " (install the Debian package umockdev)";
    }
    return {};
}

std::string EnterPreload(int argc, char** argv) {
    if (PreloadLoaded()) {
        unsetenv(kEnteredVariable); // not for the program
        return {};
    }
    if (std::getenv(kEnteredVariable) != nullptr) {
        return std::string("started again with ") + kPreload + ", but it did not load";
    }
    setenv("LD_PRELOAD", WithPreload().c_str(), 1);
    if (kAddressSanitizer) {
        // The preload comes before the sanitizer's runtime, which would refuse to start.
        const char* given = std::getenv("ASAN_OPTIONS");
        // Options already given are kept in front: "detect_leaks=0" becomes
        // "detect_leaks=0:verify_asan_link_order=0".
        const std::string options = given && *given ? std::string(given) + ":" : std::string();
        setenv("ASAN_OPTIONS", (options + "verify_asan_link_order=0").c_str(), 1);
    }
    setenv(kEnteredVariable, "1", 1);
    std::vector<char*> args{const_cast<char*>("zarvo-virtual-printer")};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    // execv returns only when it fails, so reaching the next line is itself the error. The
    // environment set above carries over to the new image.
    execv("/proc/self/exe", args.data());
    return std::string("cannot start again with ") + kPreload + ": " + std::strerror(errno);
}

std::string RunOnBus(const std::vector<std::string>& program, FaceSignals& signals,
                     const std::string& umockdevDir, const std::string& controlPath, int& status) {
    pid_t child = -1;
    if (std::string why = StartProgram({program, ProgramSettings(umockdevDir, controlPath), {}},
                                       signals.OldMask(), child);
        !why.empty()) {
        return why;
    }
    signals.Watch(child);
    const GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    Wait wait{loop.get(), &signals};
    // The source holds a pointer to wait on this stack frame, so it must be removed before the
    // function returns.
    const guint watch = g_unix_fd_add(signals.Fd(), G_IO_IN, OnSignals, &wait);
    g_main_loop_run(loop.get());
    g_source_remove(watch);
    // status is written only here; when the program could not be started it keeps the caller's
    // value.
    status = signals.ExitStatus();
    return {};
}

} // namespace zarvo::vp
