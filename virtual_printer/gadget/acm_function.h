// acm_function.h - a CDC-ACM serial function of the virtual printer over FunctionFS: the
// host's cdc_acm driver makes it /dev/ttyACM<N>, a real tty whose line settings arrive here
// as SET_LINE_CODING, so the printer hears the host only at its own baud, parity and bits.
//
// One interface (communications class, ACM, AT commands) with an interrupt IN endpoint and
// a bulk IN and a bulk OUT endpoint. This kernel's FunctionFS refuses the class-specific CDC
// descriptors (header, union, ...), so the function presents the single-interface form that
// cdc_acm takes for a device without a union descriptor.
//
//   Start(instance)         mount functionfs for the instance, write descriptors and strings,
//                           open the endpoints; the gadget can bind after this. Returns why
//                           it cannot, or ""
//   Ep0Fd(), EventFd()      for poll(): ep0 events (bind, enable, setup requests) and the
//                           completions of the bulk transfers
//   HandleEp0()             answer SET_LINE_CODING, GET_LINE_CODING, SET_CONTROL_LINE_STATE
//                           (and SEND_BREAK); stall anything else
//   HandleTransfers(bytes)  appends what the host sent; queues the next transfers
//   Queue(bytes)            answers for the host, sent while the function is enabled
//   SetHolding(on)          stop (and start again) taking what the host sends
//   HostLineSettings()      the line the host's tty was last set to
//   Stop()                  cancel transfers, close, unmount
//
// LineCodingOf and LineSettingsOf map line settings to the 7 bytes of SET_LINE_CODING and
// GET_LINE_CODING (rate, little-endian; stop bits 0 for one, 2 for two; parity 0 none,
// 1 odd, 2 even; data bits) and back. A coding no printer of ours runs (1.5 stop bits, mark
// or space parity, other than 7 or 8 data bits, rate 0 or above 2^31 - 1) maps to no
// settings; GET_LINE_CODING still answers it as the host set it.
//
// Ep0StepFor(request) is what HandleEp0 does with a setup request, before any I/O: take the
// 7 bytes of a SET_LINE_CODING, send (up to wLength of) the line coding, take the status
// stage of SET_CONTROL_LINE_STATE (its control lines) or SEND_BREAK, or stall.
#pragma once

#include "zarvo/vp/printer_model.h"

#include <array>
#include <cstdint>
#include <linux/aio_abi.h>
#include <linux/usb/ch9.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarvo::vp {

using LineCoding = std::array<std::uint8_t, 7>;
LineCoding LineCodingOf(const LineSettings& settings);
std::optional<LineSettings> LineSettingsOf(const LineCoding& coding);

struct Ep0Step {
    enum class Kind { TakeLineCoding, GiveLineCoding, StatusStage, Stall };
    Kind kind = Kind::Stall;
    std::size_t length = 0;                    // GiveLineCoding: the bytes to send
    std::optional<std::uint16_t> controlLines; // StatusStage of SET_CONTROL_LINE_STATE
    bool toHost = false;                       // Stall: the direction of the request
};
Ep0Step Ep0StepFor(const usb_ctrlrequest& request);

class AcmFunction {
public:
    AcmFunction() = default;
    ~AcmFunction() { Stop(); }
    AcmFunction(const AcmFunction&) = delete;
    AcmFunction& operator=(const AcmFunction&) = delete;

    [[nodiscard]] std::string Start(const std::string& instance);
    void Stop();

    int Ep0Fd() const { return ep0_; }
    int EventFd() const { return eventFd_; }
    bool Enabled() const { return enabled_; }

    void HandleEp0();
    void HandleTransfers(std::vector<std::uint8_t>& received);
    void Queue(std::span<const std::uint8_t> bytes);
    // While held, the function takes nothing from the host: its writes wait, as they do at
    // a printer that is busy.
    void SetHolding(bool holding);

    std::optional<LineSettings> HostLineSettings() const;
    bool DtrRaised() const { return (controlLines_ & 1) != 0; }

private:
    struct Transfer {
        iocb control{};
        bool busy = false;
        std::vector<std::uint8_t> buffer;
    };

    void Setup(const usb_ctrlrequest& request);
    void Submit();
    bool SubmitOne(Transfer& transfer, int fd, std::uint16_t opcode, std::size_t length);

    std::string mountPoint_;
    int ep0_ = -1;
    int bulkIn_ = -1;
    int bulkOut_ = -1;
    int eventFd_ = -1;
    aio_context_t aio_ = 0;
    Transfer reading_;
    Transfer writing_;
    std::vector<std::uint8_t> queued_;
    bool enabled_ = false;
    bool holding_ = false;
    // The CDC line coding as the host sent it.
    LineCoding lineCoding_ = LineCodingOf(LineSettings{});
    std::uint16_t controlLines_ = 0;
};

} // namespace zarvo::vp
