// printer_function.h - the printer side of the kernel's USB printer function (usb_f_printer):
// /dev/g_printer<N> carries what the host sends to the printer and the printer's answers back,
// and its status byte is what the host's GET_PORT_STATUS reads.
//
//   Open(path)          open the node ("cannot open PATH: reason", or ""); the function
//                       marks the printer selected (0x10) while it is open, so the face
//                       keeps it open for as long as it runs
//   SetStatus(byte)     the port status the host reads (GADGET_SET_PRINTER_STATUS)
//   Fd()                for poll(): POLLIN when the host sent bytes, POLLOUT when answers fit
//   Read(bytes)         what the host sent, without waiting; false when the node has gone
//   Queue(bytes) / WriteQueued()   answers, written as the function takes them
//   Close()
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zarvo::vp {

class PrinterFunction {
public:
    PrinterFunction() = default;
    ~PrinterFunction() { Close(); }
    PrinterFunction(const PrinterFunction&) = delete;
    PrinterFunction& operator=(const PrinterFunction&) = delete;

    [[nodiscard]] std::string Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

    bool SetStatus(std::uint8_t status);
    // Appends what arrived to `bytes`; false when the node failed (the gadget was unbound).
    bool Read(std::vector<std::uint8_t>& bytes);
    void Queue(std::span<const std::uint8_t> bytes);
    bool HasQueued() const { return !queued_.empty(); }
    // Writes what the function takes now; false when the node failed.
    bool WriteQueued();
    void DropQueued() { queued_.clear(); }

private:
    int fd_ = -1;
    std::string path_;
    std::vector<std::uint8_t> queued_;
};

// The /dev/g_printer<N> nodes there are now, by name.
std::vector<std::string> PrinterNodes();

} // namespace zarvo::vp
