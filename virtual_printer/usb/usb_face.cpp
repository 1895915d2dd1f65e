#include "zarvo/vp/usb_face.h"

#include "usb_bus.h"
#include "usb_child_program.h"
#include "usb_control_socket.h"
#include "usb_face_options.h"
#include "zarvo/common/command_line.h"
#include "zarvo/vp/replay_script.h"

#include <cstdio>
#include <string>

namespace zarvo::vp {
namespace {

// As the other faces: 1 when the printers cannot be set up; 127, as a shell says, when the
// program cannot be started.
constexpr int kSetUpFailed = 1;
constexpr int kProgramNotStarted = 127;

int Fail(const std::string& message, int status = kSetUpFailed) {
    std::fprintf(stderr, "zarvo-virtual-printer usb: %s\n", message.c_str());
    return status;
}

} // namespace

int RunUsbFace(int argc, char** argv) {
    const CommandLine given = ParseCommandLine(argc, argv, kUsbFace);
    if (given.exitStatus) {
        return *given.exitStatus;
    }
    UsbFaceOptions options;
    if (const std::string why = ReadUsbFaceOptions(given, options); !why.empty()) {
        return RefuseCommandLine(kUsbFace, why);
    }
    if (const std::string why = FindPreload(); !why.empty()) {
        return Fail(why);
    }
    if (const std::string why = EnterPreload(argc, argv); !why.empty()) {
        return Fail(why);
    }
    // Before the bus and its worker thread, which must have the face's signals blocked too.
    FaceSignals signals;
    // Made after the bus, the control socket goes before it: it reaches the bus's printers.
    UsbBus bus;
    for (const UsbIdentity& identity : options.printers) {
        if (const std::string why = bus.Attach(identity, options); !why.empty()) {
            return Fail(why);
        }
    }
    if (!options.replayPath.empty()) {
        ReplayScript script;
        if (const std::string why = script.Load(options.replayPath); !why.empty()) {
            return Fail(why);
        }
        for (std::size_t i = 0; i < bus.Size(); ++i) {
            bus.Printer(i).Replay(script, "printer " + std::to_string(i));
        }
    }
    UsbControlSocket control(bus);
    if (const std::string why = control.Open(); !why.empty()) {
        return Fail(why);
    }
    int status = 0;
    if (const std::string why =
            RunOnBus(options.program, signals, bus.RootDir(), control.Path(), status);
        !why.empty()) {
        return Fail(why, kProgramNotStarted);
    }
    for (std::size_t i = 0; i < bus.Size(); ++i) {
        if (const std::string unfinished = bus.Printer(i).ReplayUnfinished(); !unfinished.empty()) {
            std::fprintf(stderr, "zarvo-virtual-printer usb: printer %zu: %s\n", i,
                         unfinished.c_str());
        }
    }
    return status;
}

} // namespace zarvo::vp
