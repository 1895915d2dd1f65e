/*
 * Models the printer's end of the bus as plain state without any locking of its own: reply bytes,
 * replay steps waiting for their time, and the driver bound to the interface. Bytes from BulkOut
 * go to the printer model, whose answer joins reply_ for TakeReply to fetch. Once Replay has been
 * called, the script's steps fill reply_ instead, through dueSteps_ and ReleaseDue. Time moves on
 * only when ReleaseDue runs, so a caller has to come back at NextDue.
 */
#include "virtual_usb_printer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zarvo::vp {
namespace {

// Bit 7 is the direction, bits 5 and 6 the type, the low bits the recipient: 0xA1 is device to
// host, class, interface.
enum : std::uint8_t {
    kStandardIn = 0x80,
    kStandardOutDevice = 0x00,
    kStandardOutInterface = 0x01,
    kClassInInterface = 0xA1,
    kClassOutInterface = 0x21,
};
enum : std::uint8_t {
    kGetStatus = 0,
    kGetDescriptor = 6,
    kSetConfiguration = 9,
    kSetInterface = 11,
};
// These numbers overlap the standard ones, 0 being GET_STATUS as well, so a request is matched
// together with its type.
enum : std::uint8_t { kGetDeviceId = 0, kGetPortStatus = 1, kSoftReset = 2 };

} // namespace

std::optional<std::vector<std::uint8_t>>
VirtualUsbPrinter::Control(std::span<const std::uint8_t, 8> setup) {
    const std::uint8_t type = setup[0];
    const std::uint8_t request = setup[1];
    const auto value = static_cast<std::uint16_t>(setup[2] | (setup[3] << 8));
    const auto index = static_cast<std::uint16_t>(setup[4] | (setup[5] << 8));
    const std::size_t length = static_cast<std::size_t>(setup[6] | (setup[7] << 8));

    std::optional<std::vector<std::uint8_t>> answer;
    if (type == kStandardIn && request == kGetDescriptor) {
        // The high byte is the descriptor type and the low byte its index: 0x0302 asks for string
        // 2. An unknown type leaves the answer empty, which is a stall.
        switch (value >> 8) {
        case 1:
            answer = DeviceDescriptor(identity_);
            break;
        case 2:
            answer = ConfigurationDescriptor(identity_);
            break;
        case 3:
            answer = StringDescriptor(identity_, static_cast<std::uint8_t>(value & 0xff));
            break;
        }
    } else if (type == kStandardIn && request == kGetStatus) {
        answer = std::vector<std::uint8_t>{0x01, 0x00}; // self powered
    } else if ((type == kStandardOutDevice && request == kSetConfiguration && value == 1) ||
               (type == kStandardOutInterface && request == kSetInterface && value == 0 &&
                index == kPrinterInterface)) {
        answer = std::vector<std::uint8_t>{};
    } else if (type == kClassInInterface && request == kGetDeviceId &&
               (index >> 8) == kPrinterInterface) {
        answer = DeviceIdAnswer(identity_);
    } else if (type == kClassInInterface && request == kGetPortStatus &&
               index == kPrinterInterface) {
        // A recorded status may have come due since the last call. Once one has, it hides the
        // model's status.
        ReleaseDue();
        answer = std::vector<std::uint8_t>{replayedStatus_.value_or(model_.StatusByte())};
    } else if (type == kClassOutInterface && request == kSoftReset && index == kPrinterInterface) {
        reply_.clear();
        answer = std::vector<std::uint8_t>{};
    }
    // Hosts often ask for just the start of a descriptor, such as 8 of the device descriptor's 18
    // bytes.
    if (answer && (type & 0x80) && answer->size() > length) {
        answer->resize(length);
    }
    return answer;
}

void VirtualUsbPrinter::BulkOut(std::span<const std::uint8_t> bytes) {
    // The model is fed during a replay too, so its state keeps up, but its answer is then dropped.
    const std::vector<std::uint8_t> answer = model_.Receive(bytes);
    if (!replay_) {
        reply_.insert(reply_.end(), answer.begin(), answer.end());
        return;
    }
    TakeSteps(replay_->Receive(bytes));
    if (const std::string parting = replay_->TakeParting(); !parting.empty()) {
        std::fprintf(stderr, "zarvo-virtual-printer usb: %s: %s\n", replayName_.c_str(),
                     parting.c_str());
    }
}

void VirtualUsbPrinter::Replay(ReplayScript script, std::string name) {
    replay_ = std::move(script);
    replayName_ = std::move(name);
    TakeSteps(replay_->Start());
}

void VirtualUsbPrinter::TakeSteps(const std::vector<ReplayStep>& steps) {
    // All steps of one batch count from the same moment: delays of 0 and 50 ms fall due now and 50
    // ms from now, not one after the other.
    const auto now = std::chrono::steady_clock::now();
    for (const ReplayStep& step : steps) {
        dueSteps_.push_back({now + step.delay, step});
    }
    ReleaseDue();
}

std::optional<std::chrono::steady_clock::time_point> VirtualUsbPrinter::NextDue() const {
    if (dueSteps_.empty()) {
        return std::nullopt;
    }
    return dueSteps_.front().due;
}

void VirtualUsbPrinter::ReleaseDue() {
    const auto now = std::chrono::steady_clock::now();
    // Stops at the first step not yet due, which keeps the record's order: a step due in 20 ms
    // behind one due in 100 ms also waits the 100.
    while (!dueSteps_.empty() && dueSteps_.front().due <= now) {
        const ReplayStep& step = dueSteps_.front().step;
        reply_.insert(reply_.end(), step.bytes.begin(), step.bytes.end());
        if (step.status) {
            replayedStatus_ = static_cast<std::uint8_t>(*step.status);
        }
        // Popped last, since `step` refers into the front entry.
        dueSteps_.pop_front();
    }
}

std::vector<std::uint8_t> VirtualUsbPrinter::TakeReply(std::size_t most) {
    const std::size_t count = std::min(most, reply_.size());
    std::vector<std::uint8_t> out(reply_.begin(), reply_.begin() + count);
    reply_.erase(reply_.begin(), reply_.begin() + count);
    return out;
}

int VirtualUsbPrinter::Claim() {
    // A bound printer driver is not pushed aside; it has to be detached before a program can
    // claim.
    if (driver_ != InterfaceDriver::None) {
        return -EBUSY;
    }
    driver_ = InterfaceDriver::Program;
    return 0;
}

int VirtualUsbPrinter::Release() {
    if (driver_ != InterfaceDriver::Program) {
        return -EINVAL;
    }
    driver_ = InterfaceDriver::None;
    return 0;
}

int VirtualUsbPrinter::DisconnectDriver() {
    if (driver_ == InterfaceDriver::None) {
        return -ENODATA;
    }
    // Unbinds whichever driver holds the interface, a claiming program included.
    driver_ = InterfaceDriver::None;
    return 0;
}

int VirtualUsbPrinter::ConnectDriver() {
    switch (driver_) {
    case InterfaceDriver::None:
        driver_ = InterfaceDriver::Printer;
        return 1;
    case InterfaceDriver::Program:
        return -EBUSY;
    case InterfaceDriver::Printer:
        // Already bound: success, but 0 instead of 1 because nothing changed.
        break;
    }
    return 0;
}

const char* DriverName(InterfaceDriver driver) {
    switch (driver) {
    case InterfaceDriver::Printer:
        return "usblp";
    case InterfaceDriver::Program:
        return "usbfs";
    case InterfaceDriver::None:
        break;
    }
    return "none";
}

} // namespace zarvo::vp
