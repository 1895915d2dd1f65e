// serial_printer_thread.h - a virtual serial printer served by a thread of the caller's
// process, for tests and benchmarks that drive a tool against it.
//
//   SerialPrinterThread printer;
//   printer.model.SetReply("<S1>", {6});   // script it before Start
//   printer.Start();                       // pty up; printer.DevicePath() is the port
//   ... run a tool with ZARVO_COM1=printer.DevicePath() ...
//   printer.WaitForReceived(4, 2s);        // the tool's bytes have come
//   printer.Send({0x11});                  // unasked bytes, from any thread
//   printer.Stop();                        // joins the thread; model and face are idle
//
// DevicePath() is a symlink to the pseudo-terminal in a folder of the printer's own, not the
// pseudo-terminal's /dev/pts/N: the tools name their lock files after the path they are given,
// so no other program that had that number (and may still hold a lock file for it) can meet
// the caller's tools, and no lock they leave can meet another program's. Link and folder go
// with the object.
//
// While it runs, only Send(), Received() and WaitForReceived() may be called from other
// threads; model and face belong to the serving thread.
#pragma once

#include "zarvo/vp/device_link.h"
#include "zarvo/vp/printer_model.h"
#include "zarvo/vp/serial_face.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::vp {

class SerialPrinterThread {
public:
    SerialPrinterThread();
    ~SerialPrinterThread();
    SerialPrinterThread(const SerialPrinterThread&) = delete;
    SerialPrinterThread& operator=(const SerialPrinterThread&) = delete;

    // Opens the pseudo-terminal (aborts the process when none can be had: a test can do
    // nothing without it) and starts serving.
    void Start();
    void Stop();
    // Whether Start has run (Stop does not undo it: a printer serves once).
    bool Started() const { return started_; }

    // The link to the pseudo-terminal (empty before Start).
    const std::string& DevicePath() const;

    // Unasked bytes for the host (after the face's reply delay); they wait in the port until
    // a tool reads them.
    void Send(std::vector<std::uint8_t> bytes);

    // Every byte received so far.
    std::vector<std::uint8_t> Received() const;
    // Waits until at least count bytes have come; false after timeout.
    bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;

    PrinterModel model;
    SerialFace face{model};

private:
    void Wake();

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::uint8_t> received_;
    std::vector<std::vector<std::uint8_t>> toSend_;
    bool stopping_ = false;
    bool started_ = false;
    int wakePipe_[2] = {-1, -1}; // tells the serving thread to look at toSend_ and stopping_
    std::string linkFolder_;
    std::optional<DeviceLink> link_;
    std::thread thread_;
};

} // namespace zarvo::vp
