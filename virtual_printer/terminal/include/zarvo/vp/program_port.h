// program_port.h - the serial port a face gives its program on a pseudo-terminal: which port
// of the tools it stands for, the link that names it, and the variable the program finds it in.
//
//   kAsOption, kLinkOption   --as PORT, --link PATH (device_link.h)
//   ReadProgramPort(given, port)
//       those of the options given into port; returns what is wrong ("--as COM4 is no port
//       the tools read (COM1..COM3, LPT1..LPT4)"), or an empty text
//   port.Setting(device)     "ZARVO_COM1=DEVICE", the program's setting: the link when there
//                            is one, else device
//   ReadProgram(given, program)
//       the words after "--" into program, when "--" was given; "--" with nothing after it
//       is a mistake ("no program after --")
#pragma once

#include "zarvo/common/command_line.h"

#include <string>
#include <vector>

namespace zarvo::vp {

inline constexpr OptionSpec kAsOption{"as", "PORT",
                                      "the port the device stands for, COM1..COM3 or LPT1..LPT4 "
                                      "(default COM1)"};
inline constexpr OptionSpec kLinkOption{"link", "PATH",
                                        "keep a symlink at PATH to the device while it is "
                                        "plugged in; PROGRAM is given PATH"};

struct ProgramPort {
    std::string port = "COM1";
    std::string portVariable = "ZARVO_COM1"; // what PROGRAM finds the device in
    std::string linkPath;                    // a symlink to the device; empty: none

    // The name a program opens: the link when there is one, else the device.
    const std::string& DeviceName(const std::string& device) const {
        return linkPath.empty() ? device : linkPath;
    }
    std::string Setting(const std::string& device) const {
        return portVariable + "=" + DeviceName(device);
    }
};

[[nodiscard]] std::string ReadProgramPort(const CommandLine& given, ProgramPort& port);
[[nodiscard]] std::string ReadProgram(const CommandLine& given, std::vector<std::string>& program);

} // namespace zarvo::vp
