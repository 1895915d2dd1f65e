/*
 * Holds the names by position, so a byte value is its own index and the lookup needs no more than
 * a bounds check.
 */
#include "zarvo/common/reply_meanings.h"

namespace zarvo {

// A dropped row would still compile: the later names would shift down and index 28 would be left
// empty.
const std::array<std::string_view, 29> ReplyMeaningTable = {
    "Null",
    "Start of Heading",
    "Start of Text",
    "End of Text",
    "End of Transmission",
    "Test Button Ticket ACK",
    "Ticket ACK",
    "Bell",
    "Backspace",
    "Horizontal Tab",
    "Line Feed",
    "Vertical Tab",
    "Form Feed",
    "Carriage Return",
    "Shift Out",
    "Shift In",
    "Out of Tickets",
    "X-On",
    "Power On",
    "X-Off",
    "DC4",
    "Ticket NAK",
    "Ribbon Low",
    "Ribbon Out",
    "Ticket Jam",
    "Illegal Data",
    "Power Up Problem",
    "Escape",
    "Incomplete Logo Stored in FLASH",
};

std::string_view ReplyMeaning(std::uint8_t value) {
    // 28 reads the last row; 29 fails the test and gives an empty view.
    return value < ReplyMeaningTable.size() ? ReplyMeaningTable[value] : std::string_view{};
}

} // namespace zarvo
