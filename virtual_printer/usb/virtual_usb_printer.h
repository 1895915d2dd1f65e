// virtual_usb_printer.h - one virtual Zarvo printer as the USB bus sees it, without the
// kernel interface: its control requests, its bulk endpoints over the printer model, and
// which driver holds its printer interface (the kernel's printer driver at plug-in).
//
// Control requests answered: GET_DESCRIPTOR (device, configuration, strings 0..3),
// SET_CONFIGURATION, SET_INTERFACE, GET_STATUS, and the printer class GET_DEVICE_ID,
// GET_PORT_STATUS (the model's status byte) and SOFT_RESET; any other request stalls.
#pragma once

#include "zarvo/vp/printer_model.h"
#include "zarvo/vp/replay_script.h"
#include "zarvo/vp/usb_descriptors.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarvo::vp {

enum class InterfaceDriver {
    Printer, // the kernel's printer driver (usblp)
    None,
    Program, // claimed by a program through usbfs
};

class VirtualUsbPrinter {
public:
    explicit VirtualUsbPrinter(UsbIdentity identity) : identity_(std::move(identity)) {}

    const UsbIdentity& Identity() const { return identity_; }
    PrinterModel& Model() { return model_; }

    // The data stage of a control request (for a request from device to host, at most its
    // wLength bytes), or nullopt when the printer stalls it.
    std::optional<std::vector<std::uint8_t>> Control(std::span<const std::uint8_t, 8> setup);

    // Bytes that arrived on the bulk OUT endpoint; the model's answer waits on bulk IN.
    void BulkOut(std::span<const std::uint8_t> bytes);

    // From now on the answers and the port status are the record's (replay_script.h); the
    // model still takes in every byte. Each waits its delay in the printer until ReleaseDue
    // finds it due: NextDue says when the next one is. Where the program parts from the record
    // is said on standard error, as `name` ("printer 0").
    void Replay(ReplayScript script, std::string name);
    std::optional<std::chrono::steady_clock::time_point> NextDue() const;
    void ReleaseDue();
    // The replay's last word at the end: what it never got to, or empty.
    std::string ReplayUnfinished() const { return replay_ ? replay_->Unfinished() : ""; }
    bool HasReply() const { return !reply_.empty(); }
    std::size_t ReplySize() const { return reply_.size(); }
    // At most `most` bytes of the waiting answer.
    std::vector<std::uint8_t> TakeReply(std::size_t most);

    // The printer interface's driver binding, answered as the kernel answers the matching
    // usbfs request: >= 0 on success (ConnectDriver: 1 when the printer driver was bound),
    // -errno on failure.
    InterfaceDriver Driver() const { return driver_; }
    int Claim();
    int Release();
    int DisconnectDriver();
    int ConnectDriver();

private:
    void TakeSteps(const std::vector<ReplayStep>& steps);

    struct DueStep {
        std::chrono::steady_clock::time_point due;
        ReplayStep step;
    };

    UsbIdentity identity_;
    PrinterModel model_;
    std::deque<std::uint8_t> reply_;
    std::optional<ReplayScript> replay_;
    std::string replayName_;
    std::optional<std::uint8_t> replayedStatus_;
    std::deque<DueStep>
        dueSteps_; // in the record's order; each goes once it and all before are due
    InterfaceDriver driver_ = InterfaceDriver::Printer;
};

const char* DriverName(InterfaceDriver driver); // "usblp", "usbfs", or "none"

} // namespace zarvo::vp
