// The serial function's CDC line coding (the 7 bytes of SET_LINE_CODING and
// GET_LINE_CODING) to line settings and back, as the host's cdc_acm driver sends it.
#include "acm_function.h"

#include <gtest/gtest.h>

namespace zarvo::vp {
namespace {

TEST(AcmLineCoding, SettingsAndCodingMapBothWays) {
    struct Case {
        LineSettings settings;
        LineCoding coding;
    };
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
    const LineCoding cases[] = {
        {0x00, 0x00, 0x00, 0x00, 0, 0, 8},                                    // rate 0
        {0x80, 0x25, 0x00, 0x00, 1, 0, 8},                                    // 1.5 stop bits
        {0x80, 0x25, 0x00, 0x00, 3, 0, 8}, {0x80, 0x25, 0x00, 0x00, 0, 3, 8}, // mark parity
        {0x80, 0x25, 0x00, 0x00, 0, 4, 8},                                    // space parity
        {0x80, 0x25, 0x00, 0x00, 0, 0, 6}, {0x80, 0x25, 0x00, 0x00, 0, 0, 16},
    };
    for (const LineCoding& coding : cases) {
        EXPECT_EQ(LineSettingsOf(coding), std::nullopt)
            << int(coding[4]) << " " << int(coding[5]) << " " << int(coding[6]);
    }
}

} // namespace
} // namespace zarvo::vp
