// The USB libraries' rules that need no device: vendor filter, serial numbers, the mode-130
// layout, time-outs and handle numbering.
#include "usb_rules.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::usb {
namespace {

// An expected value of std::nullopt means the text must be refused. The text is a plain pointer so
// that the table can hold a null row as well as an empty one.
struct VendorCase {
    const char* text;
    std::optional<VendorFilter> expected;
};

// Null and empty text both select the default vendor. Otherwise the text is "any" in either case,
// or one to four hex digits with an optional 0x prefix. So "1" gives 0x0001, while "0x" has no
// digits, "12345" has one too many and " 04b8" fails on its leading space.
TEST(VendorFilterTest, ParsesEveryForm) {
    const VendorCase cases[] = {
        {nullptr, VendorFilter{false, kZarvoVendorId}},
        {"", VendorFilter{false, kZarvoVendorId}},
        {"any", VendorFilter{true, 0}},
        {"ANY", VendorFilter{true, 0}},
        {"04b8", VendorFilter{false, 0x04b8}},
        {"0x04B8", VendorFilter{false, 0x04b8}},
        {"0XfFfF", VendorFilter{false, 0xffff}},
        {"1", VendorFilter{false, 0x0001}},
        {"0x", std::nullopt},
        {"12345", std::nullopt},
        {"04g8", std::nullopt},
        {" 04b8", std::nullopt},
        {"-1", std::nullopt},
        {"anything", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const auto parsed = ParseVendorFilter(c.text);
        // The assertion leaves the test on a mismatch, so the dereferences of c.expected below are
        // reached only when both sides hold a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->anyVendor, c.expected->anyVendor);
            // The vendor number is not compared for an "any" filter, so the 0 in those rows is no
            // requirement.
            if (!parsed->anyVendor) {
                EXPECT_EQ(parsed->vendorId, c.expected->vendorId);
            }
        }
    }
}

TEST(VendorFilterTest, MatchesOnlyItsVendorUnlessAny) {
    // A default-constructed filter must accept kZarvoVendorId and refuse others.
    const VendorFilter zarvo{};
    EXPECT_TRUE(zarvo.Matches(kZarvoVendorId));
    EXPECT_FALSE(zarvo.Matches(0x04b8));
    const VendorFilter any{true, 0};
    EXPECT_TRUE(any.Matches(0x04b8));
    EXPECT_TRUE(any.Matches(0));
}

// The variable changes between calls within one process, so VendorFilterFromEnvironment must read
// it afresh and not cache its first answer. The checks are EXPECT, not ASSERT, so a failure still
// reaches unsetenv and the value does not leak into later tests.
TEST(VendorFilterTest, EnvironmentOverridesAndBadValueFallsBack) {
    setenv("ZARVO_USB_VENDOR", "0x1234", 1);
    EXPECT_EQ(VendorFilterFromEnvironment().vendorId, 0x1234);
    setenv("ZARVO_USB_VENDOR", "not a number", 1);
    EXPECT_EQ(VendorFilterFromEnvironment().vendorId, kZarvoVendorId);
    EXPECT_FALSE(VendorFilterFromEnvironment().anyVendor);
    unsetenv("ZARVO_USB_VENDOR");
    EXPECT_EQ(VendorFilterFromEnvironment().vendorId, kZarvoVendorId);
}

// Digits are joined across whatever separates them: "ZV-0012-345" becomes 0012345, which is 12345.
// Nine digits fit in a 32-bit signed integer, while ten may not: 2147483648 is one above the
// maximum, so its leading 2 is dropped.
TEST(SerialNumberTest, TakesTheDigitsOfTheString) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"", 0},
        {"ABC", 0},
        {"1234567", 1234567},
        {"ZV-0012-345", 12345},
        {"000", 0},
        {"999999999", 999999999},
        // Ten or more digits: the last nine count, so the value stays positive.
        {"1234567890", 234567890},
        {"99999999999999999999", 999999999},
        {"S/N 2147483648", 147483648},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SerialNumberFromString(text), expected);
    }
}

TEST(SysfsDeviceNameTest, BusThenPortsFromTheRootHubDown) {
    struct Case {
        std::uint8_t bus;
        std::vector<std::uint8_t> ports;
        const char* name;
    };
    // A dash follows the bus and dots separate the further ports, so bus 3 with ports 4 and 2 is
    // "3-4.2". An empty port list means the root hub itself, which has the "usb1" form.
    const Case cases[] = {
        {1, {1}, "1-1"},         {3, {4, 2}, "3-4.2"}, {2, {1, 3, 7, 120}, "2-1.3.7.120"},
        {255, {255}, "255-255"}, {1, {}, "usb1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SysfsDeviceName(c.bus, c.ports), c.name);
    }
}

TEST(CountedReplyTest, CapacityLeavesRoomForTheCountByte) {
    // The capacity is size minus one, held between 0 and 255 because the count is a single byte:
    // 33 gives 32, and 1024 still gives 255. The minimum row catches a subtraction made before the
    // range check, which would overflow.
    const std::pair<std::int32_t, int> cases[] = {
        {std::numeric_limits<std::int32_t>::min(), 0},
        {-1, 0},
        {0, 0},
        {1, 0},
        {2, 1},
        {33, 32},
        {256, 255},
        {257, 255},
        {1024, 255},
    };
    for (const auto& [size, capacity] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ReplyCapacity(size), capacity);
    }
}

TEST(CountedReplyTest, PlacesCountThenBytesAndNothingBeyond) {
    std::array<std::uint8_t, 6> buffer;
    // The filler differs from every byte of the reply, so a write past the count and the data
    // would show.
    buffer.fill(0xEE);
    const std::vector<std::uint8_t> reply = {17, 6, 0};
    PlaceCountedReply(reply, buffer.data());
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{3, 17, 6, 0, 0xEE, 0xEE}));

    // Without the refill, buffer[1] would still hold 17 from the first reply and the last check
    // would fail.
    buffer.fill(0xEE);
    PlaceCountedReply({}, buffer.data());
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0xEE);
}

TEST(TimeoutsTest, DefaultsAndSettings) {
    Timeouts timeouts;
    EXPECT_EQ(timeouts.ReadMs(), 500);
    EXPECT_EQ(timeouts.WriteMs(), 3000);

    EXPECT_TRUE(timeouts.Set("r", 1330));
    EXPECT_TRUE(timeouts.Set("w", 250));
    EXPECT_EQ(timeouts.ReadMs(), 1330);
    EXPECT_EQ(timeouts.WriteMs(), 250);

    // Zero never means "wait for ever".
    EXPECT_TRUE(timeouts.Set("r", 0));
    // The call with zero succeeds, but the stored time-out is raised to one millisecond.
    EXPECT_EQ(timeouts.ReadMs(), 1);
}

TEST(TimeoutsTest, RefusesWhatItCannotMeanAndKeepsTheOldValue) {
    // One object takes all the refused calls, so the two checks after the loop show that none of
    // them changed a value. The name must be exactly "r" or "w": capitals and longer strings are
    // refused, as are negative times.
    Timeouts timeouts;
    const std::pair<const char*, std::int32_t> refused[] = {
        {nullptr, 100}, {"", 100}, {"R", 100}, {"rw", 100}, {"x", 100}, {"r", -1}, {"w", -32768},
    };
    for (const auto& [which, ms] : refused) {
        SCOPED_TRACE(which ? which : "(null)");
        EXPECT_FALSE(timeouts.Set(which, ms));
    }
    EXPECT_EQ(timeouts.ReadMs(), kDefaultReadTimeoutMs);
    EXPECT_EQ(timeouts.WriteMs(), kDefaultWriteTimeoutMs);
}

TEST(HandleCounterTest, NeverHandsOutZeroOrANegativeHandle) {
    HandleCounter counter;
    EXPECT_EQ(counter.Next(), 1);
    EXPECT_EQ(counter.Next(), 2);

    // The constructor argument counts as the last handle given out: starting at the maximum minus
    // one, the first call returns the maximum. The next call must restart at 1, since a plain
    // increment would overflow.
    HandleCounter nearTheEnd(std::numeric_limits<std::int32_t>::max() - 1);
    EXPECT_EQ(nearTheEnd.Next(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(nearTheEnd.Next(), 1);
}

} // namespace
} // namespace zarvo::usb
