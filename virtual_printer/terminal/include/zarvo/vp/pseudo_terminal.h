// pseudo_terminal.h - the pseudo-terminal a face gives a program as its serial port.
//
//   Open()      makes one: raw mode at 9600 baud, so nothing is echoed or translated before
//               the program sets the line up. Returns what went wrong, or an empty text.
//   Close()     the face's end goes, as a pulled adapter goes: a program that has the port
//               open sees a hang-up (reads end, writes fail with EIO) and the node goes
//   Path()      the slave's path, the one a program opens (/dev/pts/N); empty while closed
//   MasterFd()  the face's end, non-blocking; -1 while closed
//   SlaveFd()   a descriptor on the slave held for as long as it is open: the line stays up
//               between a program's opens, bytes sent before it opens wait in its input
//               queue, and tcgetattr(SlaveFd()) shows the settings the program chose
#pragma once

#include <string>

namespace zarvo::vp {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    [[nodiscard]] std::string Open();
    void Close();
    bool IsOpen() const { return masterFd_ >= 0; }
    const std::string& Path() const { return path_; }
    int MasterFd() const { return masterFd_; }
    int SlaveFd() const { return slaveFd_; }

private:
    int masterFd_ = -1;
    int slaveFd_ = -1;
    std::string path_;
};

} // namespace zarvo::vp
