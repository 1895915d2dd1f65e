// usb_face.h - the USB face of the virtual printer: one or more virtual Zarvo printers on an
// emulated USB bus (umockdev), with a program run under it that reaches them through the
// kernel's usbfs interface as it would reach real printers.
//
//   zarvo-virtual-printer usb [OPTIONS] -- PROGRAM [ARGS...]
//
// The program runs with the umockdev preload; its exit status is the face's. While it runs,
// a control socket (its path in ZARVO_VIRTUAL_USB_CONTROL) takes one command per line and
// answers "ok ..." or "error ...":
//   unplug N                   printer N (0-based) is pulled out
//   paper N ready|out|jam      the paper state its port status reports
//   hold N on|off              printer N takes no bytes (writes time out) / takes them again
//   driver N                   "ok usblp", "ok usbfs" (claimed by a program) or "ok none"
//   received N                 "ok COUNT HEX": every byte printer N received so far
//   reply N TAG HEX            printer N answers the tag TAG with the bytes HEX
#pragma once

namespace zarvo::vp {

// argv[0] is the subcommand's name.
int RunUsbFace(int argc, char** argv);

} // namespace zarvo::vp
