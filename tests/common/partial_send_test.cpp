// The partial-send line: fixed wording around the caller's name and both counts.
#include "zarvo/common/partial_send.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace zarvo {
namespace {

TEST(PartialSendLineTest, NamesTheFileAndBothCountsInTheFixedWording) {
    struct Case {
        std::string_view what;
        std::uint64_t sent;
        std::uint64_t total;
        const char* line;
    };
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {"hp_id.prn", 4096, 32768,
         "hp_id.prn: 4096 of 32768 bytes sent; the printer took no more, so the rest was not "
         "sent."},
        {"hp_id.prn", 0, 1,
         "hp_id.prn: 0 of 1 bytes sent; the printer took no more, so the rest was not sent."},
        // Counts past 32 bits stay whole (a large file from a windowed tester).
        {"label file.prn", 5000000000ull, kMax,
         "label file.prn: 5000000000 of 18446744073709551615 bytes sent; the printer took no "
         "more, so the rest was not sent."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PartialSendLine(c.what, c.sent, c.total), c.line) << c.what;
    }
}

} // namespace
} // namespace zarvo
