// gadget_face.h - the "gadget" subcommand of zarvo-virtual-printer: the virtual printer as a
// real USB device of this machine's USB device controller (see GadgetUsage for the options).
//
// It sets up the gadget (UsbGadget), binds it, and prints one line on standard output once
// the printer is served: "gadget NAME on UDC: printer /dev/g_printerN, serial ffs NAME"
// (the parts asked for). With --gadgets N it does so for each of N printers, one gadget each,
// served by the one process. Without PROGRAM it then serves until SIGINT or SIGTERM; with
// PROGRAM it runs it and ends when it ends, with its exit status. Either way the gadgets are
// removed at the end and a summary of what each printer received goes to standard error.
#pragma once

namespace zarvo::vp {

int RunGadgetFace(int argc, char** argv);

} // namespace zarvo::vp
