// The line settings' text form: the forms Parse takes, what it refuses and why, and the text
// that comes back.
#include "zarvo/line/line_settings.h"

#include <gtest/gtest.h>
#include <string>

namespace zarvo {
namespace {

// Checks LineSettings from both sides with tables: texts Parse must take, with the settings and
// the text they give back, and texts it must refuse, with the error each one leaves. Both tests
// loop over their table and print the input on a failure, so a new form is covered by adding a
// row. The fields run speed, parity, data bits and an optional stop bit count.
TEST(LineSettings, GoodFormsParseAndComeBackAsText) {
    struct Case {
        std::string text;
        LineSettings settings;
        std::string shown;
    };
    const Case cases[] = {
        {"9600,N,8", {9600, Parity::None, 8, 1}, "9600,N,8"},
        {"9600,N,8,1", {9600, Parity::None, 8, 1}, "9600,N,8"},
        {"19200,O,7", {19200, Parity::Odd, 7, 1}, "19200,O,7"},
        {"2400,E,7,1", {2400, Parity::Even, 7, 1}, "2400,E,7"},
        {"4800,E,7,2", {4800, Parity::Even, 7, 2}, "4800,E,7,2"},
        {"115200,N,8", {115200, Parity::None, 8, 1}, "115200,N,8"},
        {"9600,N,7", {9600, Parity::None, 7, 1}, "9600,N,7"}, // the dialog allows it
        {"300,O,8", {300, Parity::Odd, 8, 1}, "300,O,8"},     // any speed: the device decides
    };
    for (const Case& c : cases) {
        const auto parsed = LineSettings::Parse(c.text);
        // Ends the test on a refused text, because the checks below dereference the optional.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.settings) << c.text;
        EXPECT_EQ(parsed->Text(), c.shown) << c.text;
        // Text leaves out a stop bit count of 1, so "9600,N,8,1" comes back as "9600,N,8"; parsing
        // that again must still give one stop bit.
        EXPECT_EQ(LineSettings::Parse(parsed->Text()), parsed) << c.text;
    }
    EXPECT_EQ(LineSettings{}, LineSettings::Parse("9600,N,8,1")); // what a port starts at
}

TEST(LineSettings, BadFormsAreRefusedWithTheFieldAtFault) {
    struct Case {
        std::string text;
        LineSettingsError error;
    };
    // A trailing comma opens a fourth, empty field, so "9600,N,8," fails on StopBits and not on
    // FieldCount.
    const Case cases[] = {
        {"", LineSettingsError::FieldCount},
        {"9600", LineSettingsError::FieldCount},
        {"9600,N", LineSettingsError::FieldCount},
        {"9600,N,8,1,1", LineSettingsError::FieldCount},
        {"9600,N,8,", LineSettingsError::StopBits},
        {",N,8", LineSettingsError::Baud},
        {"0,N,8", LineSettingsError::Baud},
        {"-9600,N,8", LineSettingsError::Baud},
        {"+9600,N,8", LineSettingsError::Baud},
        {"96k,N,8", LineSettingsError::Baud},
        {" 9600,N,8", LineSettingsError::Baud},
        {"99999999999,N,8", LineSettingsError::Baud},
        {"9600,X,8", LineSettingsError::Parity},
        {"9600,n,8", LineSettingsError::Parity},
        {"9600,,8", LineSettingsError::Parity},
        {"9600,NE,8", LineSettingsError::Parity},
        {"9600,N,9", LineSettingsError::DataBits},
        {"9600,N,5", LineSettingsError::DataBits},
        {"9600,N,8 ", LineSettingsError::DataBits},
        {"9600,N,", LineSettingsError::DataBits},
        {"9600,N,8,0", LineSettingsError::StopBits},
        {"9600,N,8,1.5", LineSettingsError::StopBits},
        {"9600,N,8,01", LineSettingsError::StopBits},
        {"9600,X,9,3", LineSettingsError::Parity}, // the first field at fault
    };
    for (const Case& c : cases) {
        // Starts afresh for each row, so a code left by an earlier row cannot pass for this one's.
        LineSettingsError error{};
        EXPECT_EQ(LineSettings::Parse(c.text, &error), std::nullopt) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(LineSettings::Parse(c.text), std::nullopt) << c.text; // error not asked
    }
}

} // namespace
} // namespace zarvo
