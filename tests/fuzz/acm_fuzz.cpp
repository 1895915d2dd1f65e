// The gadget face's serial function, as the host's side drives it: every setup request on
// ep0 gets one step of the class requests or a stall in its own direction, the line coding
// sent fits wLength, and a line coding (SET_LINE_CODING's 7 bytes, as any host sends them)
// maps to settings a printer runs at, that map back to the same coding.
//
// Input: setup requests of 8 bytes, each followed by the 7 bytes of a line coding.
#include "acm_function.h"
#include "fuzz_check.h"

#include <cstring>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;
using Kind = vp::Ep0Step::Kind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 15 <= size; at += 15) {
        usb_ctrlrequest request;
        std::memcpy(&request, data + at, sizeof request);
        const bool toHost = (request.bRequestType & USB_DIR_IN) != 0;
        const bool classRequest = (request.bRequestType & USB_TYPE_MASK) == USB_TYPE_CLASS;
        const vp::Ep0Step step = vp::Ep0StepFor(request);
        switch (step.kind) {
        case Kind::TakeLineCoding:
            Check(classRequest && !toHost && request.wLength == 7,
                  "a line coding is taken from the host, 7 bytes");
            break;
        case Kind::GiveLineCoding:
            Check(classRequest && toHost, "a line coding is given to the host");
            Check(step.length <= 7 && step.length <= request.wLength,
                  "the line coding sent fits wLength");
            break;
        case Kind::StatusStage:
            Check(classRequest && !toHost && request.wLength == 0,
                  "a status stage only for a request without data");
            Check(!step.controlLines || *step.controlLines == request.wValue,
                  "the control lines the host set");
            break;
        case Kind::Stall:
            Check(step.toHost == toHost, "a stall in the request's own direction");
            break;
        }

        vp::LineCoding coding;
        std::memcpy(coding.data(), data + at + 8, coding.size());
        if (const auto settings = vp::LineSettingsOf(coding)) {
            Check(settings->baud > 0, "a positive baud");
            Check(zarvo::LineSettings::Parse(settings->Text()) == settings,
                  "settings that the kit writes and reads back (transcripts, messages)");
            Check(vp::LineCodingOf(*settings) == coding, "the coding maps back to itself");
        }
    }
    return 0;
}
