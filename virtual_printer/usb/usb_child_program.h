// usb_child_program.h - the program the USB face runs on its emulated bus.
//
//   FindPreload(error)  false with a message when umockdev's preload library is missing,
//                       without which the program would reach the real bus
//   RunOnBus(program, signals, umockdevDir, controlPath, error)
//       runs the program with the preload, UMOCKDEV_DIR and ZARVO_VIRTUAL_USB_CONTROL set,
//       serving GLib's default main context (the bus and the control socket) until it ends;
//       returns its exit status (128 + the signal that ended it), or -1 with a message when
//       it cannot be run. The face's signals act as face_signals.h says: SIGTERM and SIGHUP
//       are passed on to it, and the face waits for its end.
#pragma once

#include "zarvo/vp/face_signals.h"

#include <string>
#include <vector>

namespace zarvo::vp {

bool FindPreload(std::string* error);
int RunOnBus(const std::vector<std::string>& program, FaceSignals& signals,
             const std::string& umockdevDir, const std::string& controlPath, std::string* error);

} // namespace zarvo::vp
