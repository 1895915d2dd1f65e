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
    std::string error = ReadUsbFaceOptions(given, options);
    if (!error.empty()) {
        return RefuseCommandLine(kUsbFace, error);
    }
    if (!FindPreload(&error)) {
        return Fail(error);
    }
    // Before the bus and its worker thread, which must have the face's signals blocked too.
    FaceSignals signals;
    // Made after the bus, the control socket goes before it: it reaches the bus's printers.
    UsbBus bus;
    for (const UsbIdentity& identity : options.printers) {
        if (!bus.Attach(identity, options, &error)) {
            return Fail(error);
        }
    }
    if (!options.replayPath.empty()) {
        ReplayScript script;
        if (error = script.Load(options.replayPath); !error.empty()) {
            return Fail(error);
        }
        for (std::size_t i = 0; i < bus.Size(); ++i) {
            bus.Printer(i).Replay(script, "printer " + std::to_string(i));
        }
    }
    UsbControlSocket control(bus);
    if (!control.Open(&error)) {
        return Fail(error);
    }
    const int status = RunOnBus(options.program, signals, bus.RootDir(), control.Path(), &error);
    if (status < 0) {
        return Fail(error, kProgramNotStarted);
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
