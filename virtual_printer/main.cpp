// zarvo-virtual-printer: plays a Zarvo printer for the kit's tools, one face per subcommand.
#include "zarvo/common/command_line.h"
#include "zarvo/vp/gadget_face.h"
#include "zarvo/vp/serial_command.h"
#include "zarvo/vp/tap_face.h"
#include "zarvo/vp/usb_face.h"

#include <cstring>
#include <string>

namespace {

// Pairs a subcommand's name with the function that plays it; what run returns becomes the exit
// status of the whole process.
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
    {"tap", "between a program and a real printer: a transcript of what they say",
     zarvo::vp::RunTapFace},
};

// Pads each name to 8 columns so that the summaries line up: "usb" gains five blanks, "gadget"
// two. resize would also cut a name longer than 8.
std::string FaceLines() {
    std::string lines = "Faces:\n";
    for (const Face& face : kFaces) {
        std::string name = face.name;
        name.resize(8, ' ');
        lines += "  " + name + face.summary + "\n";
    }
    return lines + "\"zarvo-virtual-printer FACE --help\" lists a face's options.\n";
}

const zarvo::ProgramDescription& Program() {
    // Built on the first call, since FaceLines makes its text at run time, and kept until exit, so
    // the reference returned stays valid.
    static const zarvo::ProgramDescription program{
        "zarvo-virtual-printer",
        "Plays a Zarvo ticket printer for the kit's tools.",
        {},
        "  ZARVO_COM1..ZARVO_COM3, ZARVO_LPT1..ZARVO_LPT4  set for PROGRAM by the serial face "
        "(--as)\n"
        "  ZARVO_VIRTUAL_USB_CONTROL  set for PROGRAM by the usb face: its control socket\n",
        "",
        FaceLines(),
        "FACE [FACE OPTIONS...] [-- PROGRAM ARGS...]",
    };
    return program;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return zarvo::RefuseCommandLine(Program(), "no face given");
    }
    // Only the program's own options come before the face; what follows is the face's.
    if (argv[1][0] == '-') {
        // A count of 2 shows the parser just the program name and this one option.
        const zarvo::CommandLine given = zarvo::ParseCommandLine(2, argv, Program());
        // Even when the parser sets no exit status there is no face to run, so the program ends
        // with 2.
        return given.exitStatus.value_or(2);
    }
    for (const Face& face : kFaces) {
        if (std::strcmp(argv[1], face.name) == 0) {
            // Shifted by one word: "zarvo-virtual-printer serial --delay 5" has argc 4, and the
            // face gets 3 words starting with "serial".
            return face.run(argc - 1, argv + 1);
        }
    }
    return zarvo::RefuseCommandLine(Program(), std::string("no face named ") + argv[1]);
}
