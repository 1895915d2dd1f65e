// usb_face.h - the USB face of the virtual printer: one or more virtual Zarvo printers on an
// emulated USB bus (umockdev), with a program run under it that reaches them through the
// kernel's usbfs interface as it would reach real printers.
//
//   zarvo-virtual-printer usb [OPTIONS] -- PROGRAM [ARGS...]
//
// The program runs with the umockdev preload; its exit status is the face's. While it runs,
// a control socket (its path in ZARVO_VIRTUAL_USB_CONTROL) takes commands that unplug a
// printer, set its paper state, hold its bytes, name its driver, list what it received and
// give it replies (usb_control_commands.h). The parts: the bus (usb_bus.h), the control socket
// (usb_control_socket.h) and the program (usb_child_program.h); the options in
// usb_face_options.h.
#pragma once

namespace zarvo::vp {

// argv[0] is the subcommand's name.
int RunUsbFace(int argc, char** argv);

} // namespace zarvo::vp
