// zarvo-virtual-printer: plays a Zarvo printer for the kit's tools, one face per subcommand.
#include "gadget_face.h"
#include "serial_command.h"
#include "usb_face.h"

#include <cstdio>
#include <cstring>

namespace {

struct Face {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv); // argv[0] is the subcommand's name
};

// One line per face.
constexpr Face kFaces[] = {
    {"serial", "a serial printer on a pseudo-terminal", zarvo::vp::RunSerialCommand},
    {"usb", "USB printers on an emulated bus (umockdev)", zarvo::vp::RunUsbFace},
    {"gadget", "a real USB device on this machine's USB device controller",
     zarvo::vp::RunGadgetFace},
};

int Usage(std::FILE* out) {
    std::fputs("usage: zarvo-virtual-printer FACE [OPTIONS...] [-- PROGRAM ARGS...]\n"
               "       zarvo-virtual-printer --help | --version\n"
               "Plays a Zarvo ticket printer for the kit's tools.\n"
               "faces:\n",
               out);
    for (const Face& face : kFaces) {
        std::fprintf(out, "  %-8s %s\n", face.name, face.summary);
    }
    std::fputs("options:\n"
               "  --help     this text\n"
               "  --version  the kit's version\n"
               "\"zarvo-virtual-printer FACE --help\" lists a face's options.\n"
               "environment:\n"
               "  ZARVO_COM1..ZARVO_COM3, ZARVO_LPT1..ZARVO_LPT4  set for PROGRAM by the serial "
               "face (--as)\n"
               "  ZARVO_VIRTUAL_USB_CONTROL  set for PROGRAM by the usb face: its control socket\n"
               "See the manual page zarvo-virtual-printer(1).\n",
               out);
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage(stderr);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts("zarvo-virtual-printer " ZARVO_VERSION);
        return 0;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        return Usage(stdout);
    }
    for (const Face& face : kFaces) {
        if (std::strcmp(argv[1], face.name) == 0) {
            return face.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "zarvo-virtual-printer: no face named %s\n", argv[1]);
    return Usage(stderr);
}
