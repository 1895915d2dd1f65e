#include "usb_child_program.h"

#include "glib_handles.h"
#include "zarvo/vp/program_start.h"

#include <cstdlib>
#include <glib-unix.h>
#include <unistd.h>

namespace zarvo::vp {
namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kControlVariable[] = "ZARVO_VIRTUAL_USB_CONTROL";

struct Wait {
    GMainLoop* loop;
    FaceSignals* signals;
};

gboolean OnSignals(gint, GIOCondition, gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    if (!wait->signals->Take()) {
        g_main_loop_quit(wait->loop);
    }
    return G_SOURCE_CONTINUE;
}

std::vector<std::string> ProgramSettings(const std::string& umockdevDir,
                                         const std::string& controlPath) {
    const char* preloaded = std::getenv("LD_PRELOAD");
    const std::string preload =
        preloaded && *preloaded ? std::string(kPreload) + ":" + preloaded : std::string(kPreload);
    return {"LD_PRELOAD=" + preload, "UMOCKDEV_DIR=" + umockdevDir,
            std::string(kControlVariable) + "=" + controlPath};
}

} // namespace

std::string FindPreload() {
    const std::string preloadFile = std::string(ZARVO_UMOCKDEV_LIBDIR) + "/" + kPreload;
    if (access(preloadFile.c_str(), R_OK) != 0) {
        return "cannot find " + preloadFile + " (install the Debian package umockdev)";
    }
    return {};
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
    const guint watch = g_unix_fd_add(signals.Fd(), G_IO_IN, OnSignals, &wait);
    g_main_loop_run(loop.get());
    g_source_remove(watch);
    status = signals.ExitStatus();
    return {};
}

} // namespace zarvo::vp
