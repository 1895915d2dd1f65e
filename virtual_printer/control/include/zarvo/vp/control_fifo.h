// control_fifo.h - the FIFO a face takes its control commands from (control_command.h).
//
//   kControlOption  --control FIFO, on the command line of every face that has one
//   Open(path)   makes the FIFO (one left by an earlier run is replaced) and opens it; an
//                empty path makes none. Returns what went wrong, or an empty text.
//   Fd()         the descriptor to poll for input; -1 without a FIFO
//   TakeLines()  every complete line that has come, without its end; blank lines are skipped
// It is opened for reading and writing, so it never reads as ended between two writers. The
// FIFO goes with the object.
#pragma once

#include "zarvo/common/command_line.h"

#include <string>
#include <vector>

namespace zarvo::vp {

inline constexpr OptionSpec kControlOption{
    "control", "FIFO", "make FIFO and take commands from it, one a line (below)"};

class ControlFifo {
public:
    ControlFifo() = default;
    ~ControlFifo();
    ControlFifo(const ControlFifo&) = delete;
    ControlFifo& operator=(const ControlFifo&) = delete;

    [[nodiscard]] std::string Open(const std::string& path);
    int Fd() const { return fd_; }
    std::vector<std::string> TakeLines();

private:
    std::string path_;
    int fd_ = -1;
    std::string pending_; // the start of a line whose end has not come
};

} // namespace zarvo::vp
