// tap_face.h - the "tap" subcommand of zarvo-virtual-printer (tap_options.h): a program and a
// real printer, and the transcript of what they say to each other.
//
//   zarvo-virtual-printer tap --device DEVICE [--as PORT] [--link PATH] [--line B,P,BITS]
//                             [--transcript FILE] [--json] [-- PROGRAM ARGS...]
//   zarvo-virtual-printer tap --usb SERIAL [--pcap FILE] [--transcript FILE] [--json]
//                             [-- PROGRAM ARGS...]
#pragma once

namespace zarvo::vp {

int RunTapFace(int argc, char** argv);

} // namespace zarvo::vp
