// usb_child_program.h - the program the USB face runs on its emulated bus.
//
//   FindPreload()       what is missing when umockdev's preload library is, without which
//                       the program would reach the real bus; "" when it is there
//   EnterPreload(argc, argv)
//       runs the face itself again under the preload (argv: the face's, from its name on)
//       unless it already runs under it: umockdev's sender of uevents finds the device of an
//       unplug through libudev in the face's own process, which sees the testbed's sysfs only
//       there, and sends nothing otherwise. Returns "" under the preload, else why it cannot.
//   RunOnBus(program, signals, umockdevDir, controlPath, status)
//       runs the program with the preload, UMOCKDEV_DIR and ZARVO_VIRTUAL_USB_CONTROL set,
//       serving GLib's default main context (the bus and the control socket) until it ends,
//       and puts its exit status (128 + the signal that ended it) in status; returns why it
//       cannot be run, or "". The face's signals act as face_signals.h says: SIGTERM and SIGHUP
//       are passed on to it, and the face waits for its end.
#pragma once

#include "zarvo/vp/face_signals.h"

#include <string>
#include <vector>

namespace zarvo::vp {

[[nodiscard]] std::string FindPreload();
[[nodiscard]] std::string EnterPreload(int argc, char** argv);
[[nodiscard]] std::string RunOnBus(const std::vector<std::string>& program, FaceSignals& signals,
                                   const std::string& umockdevDir, const std::string& controlPath,
                                   int& status);

} // namespace zarvo::vp
