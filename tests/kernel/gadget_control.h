// gadget_control.h - the test programs' side of the gadget face's control FIFO: they run inside
// the test machine with the FIFO's path in ZARVO_GADGET_CONTROL.
#pragma once

#include <string>

namespace zarvo::test {

// Writes one command line ("send 11", "unplug") to the face's FIFO. false when the variable
// is not set or the line could not be written whole. It does not wait for the face to carry
// the command out.
bool TellGadget(const std::string& command);

} // namespace zarvo::test
