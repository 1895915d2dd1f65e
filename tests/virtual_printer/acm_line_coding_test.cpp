// The serial function's CDC line coding (the 7 bytes of SET_LINE_CODING and
// GET_LINE_CODING) to line settings and back, as the host's cdc_acm driver sends it.
#include "acm_function.h"

#include <gtest/gtest.h>

namespace zarvo::vp {
namespace {

// Each row is compared in both directions, so for these settings the two functions must be exact
// inverses. A field that is dropped or swapped fails at least one of the two checks.
TEST(AcmLineCoding, SettingsAndCodingMapBothWays) {
    struct Case {
        LineSettings settings;
        LineCoding coding;
    };
    // The first four coding bytes are the rate with the low byte first: 0x80, 0x25 is 0x2580,
    // which is 9600. Then come the stop bits (0 for one, 2 for two), the parity (0 none, 1 odd, 2
    // even) and the data bits. 16777217 is 0x01000001, which sets the lowest and the highest rate
    // byte; it is also 2^24 + 1, which a float would round.
    const Case cases[] = {
        {{9600, Parity::None, 8, 1}, {0x80, 0x25, 0x00, 0x00, 0, 0, 8}},
        {{19200, Parity::Odd, 7, 1}, {0x00, 0x4b, 0x00, 0x00, 0, 1, 7}},
        {{2400, Parity::Even, 7, 2}, {0x60, 0x09, 0x00, 0x00, 2, 2, 7}},
        {{115200, Parity::None, 8, 1}, {0x00, 0xc2, 0x01, 0x00, 0, 0, 8}},
        {{16777217, Parity::None, 8, 1}, {0x01, 0x00, 0x00, 0x01, 0, 0, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineCodingOf(c.settings), c.coding) << c.settings.Text();
        EXPECT_EQ(LineSettingsOf(c.coding), c.settings) << c.settings.Text();
    }
}

TEST(AcmLineCoding, CodingsNoPrinterRunsMapToNoSettings) {
    // Each row spoils a single field and leaves the others usable, so a refusal can be traced to
    // that field. The last rate, 0xffffffff, would turn into -1 if it were put into a 32-bit int
    // unchecked.
    const LineCoding cases[] = {
        {0x00, 0x00, 0x00, 0x00, 0, 0, 8},                                    // rate 0
        {0x80, 0x25, 0x00, 0x00, 1, 0, 8},                                    // 1.5 stop bits
        {0x80, 0x25, 0x00, 0x00, 3, 0, 8}, {0x80, 0x25, 0x00, 0x00, 0, 3, 8}, // mark parity
        {0x80, 0x25, 0x00, 0x00, 0, 4, 8},                                    // space parity
        {0x80, 0x25, 0x00, 0x00, 0, 0, 6}, {0x80, 0x25, 0x00, 0x00, 0, 0, 16},
        {0x00, 0x00, 0x00, 0x80, 0, 0, 8}, // rate 2^31: no baud of an int
        {0xff, 0xff, 0xff, 0xff, 0, 0, 8},
    };
    for (const LineCoding& coding : cases) {
        EXPECT_EQ(LineSettingsOf(coding), std::nullopt)
            << int(coding[4]) << " " << int(coding[5]) << " " << int(coding[6]);
    }
}

// What ep0 does with each setup request the host's cdc_acm driver sends, and with the rest.
TEST(AcmEp0, EachClassRequestHasItsStepAndEverythingElseStalls) {
    using Kind = Ep0Step::Kind;
    struct Case {
        const char* what;
        usb_ctrlrequest request; // bRequestType, bRequest, wValue, wIndex, wLength
        Kind kind;
        std::size_t length;
        std::optional<std::uint16_t> controlLines;
    };
    // In the first byte, 0x21 is a class request to an interface, 0xa1 is the same with the data
    // going to the host, and 0x41 is a vendor request. Setting the coding needs exactly 7 bytes; a
    // request to get it is answered with the smaller of wLength and 7, so 255 gives 7 and 2 gives
    // 2.
    const Case cases[] = {
        {"SET_LINE_CODING", {0x21, 0x20, 0, 0, 7}, Kind::TakeLineCoding, 0, {}},
        {"SET_LINE_CODING of 6 bytes", {0x21, 0x20, 0, 0, 6}, Kind::Stall, 0, {}},
        {"SET_LINE_CODING to the host", {0xa1, 0x20, 0, 0, 7}, Kind::Stall, 0, {}},
        {"GET_LINE_CODING", {0xa1, 0x21, 0, 0, 255}, Kind::GiveLineCoding, 7, {}},
        {"GET_LINE_CODING of 2 bytes", {0xa1, 0x21, 0, 0, 2}, Kind::GiveLineCoding, 2, {}},
        {"GET_LINE_CODING from the host", {0x21, 0x21, 0, 0, 7}, Kind::Stall, 0, {}},
        {"SET_CONTROL_LINE_STATE", {0x21, 0x22, 3, 0, 0}, Kind::StatusStage, 0, 3},
        {"SET_CONTROL_LINE_STATE with data", {0x21, 0x22, 3, 0, 1}, Kind::Stall, 0, {}},
        {"SEND_BREAK", {0x21, 0x23, 0xffff, 0, 0}, Kind::StatusStage, 0, {}},
        {"a vendor request of the same number", {0x41, 0x20, 0, 0, 7}, Kind::Stall, 0, {}},
        {"GET_DESCRIPTOR", {0x80, 6, 0x100, 0, 18}, Kind::Stall, 0, {}},
    };
    for (const Case& c : cases) {
        const Ep0Step step = Ep0StepFor(c.request);
        EXPECT_EQ(step.kind, c.kind) << c.what;
        EXPECT_EQ(step.length, c.length) << c.what;
        EXPECT_EQ(step.controlLines, c.controlLines) << c.what;
        // The direction is compared for stalled requests, where it must follow bit 7 of the
        // request type: 0xa1 goes to the host, 0x21 does not.
        if (step.kind == Kind::Stall) {
            EXPECT_EQ(step.toHost, (c.request.bRequestType & 0x80) != 0) << c.what;
        }
    }
}

} // namespace
} // namespace zarvo::vp
