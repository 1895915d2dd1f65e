// A stand-alone entry to the USB face, for running it before it joins the virtual printer's
// subcommands.
#include "virtual_printer/usb/usb_face.h"

int main(int argc, char** argv) {
    return zarvo::vp::RunUsbFace(argc, argv);
}
