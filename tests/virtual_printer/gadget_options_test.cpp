// The gadget face's command line: what each option sets, and the message for each mistake.
#include "gadget_options.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zarvo::vp {
namespace {

// The options as the face reads them; error says why not (the command line's own refusals,
// with their messages, are those of every program).
std::optional<GadgetOptions> Parse(std::vector<std::string> words, std::string& error) {
    // The parser expects the program's name as the first word, as main gets it. The vector is the
    // function's own copy, so the caller's list does not change.
    words.insert(words.begin(), "gadget");
    // The pointers lead into the strings held by words, so words must not be changed from here
    // until parsing is done. The null added at the end closes the list as in main's argv, and it
    // is not counted in the size passed on.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const CommandLine given =
        ParseCommandLine(static_cast<int>(words.size()), argv.data(), kGadgetFace);
    GadgetOptions options;
    // An exit status means the command line itself already ended the run, by a refusal or by
    // --help, so the options are not read. It is turned into text such as "exit status 2", which
    // lets a test compare either kind of outcome as one string.
    error = given.exitStatus ? "exit status " + std::to_string(*given.exitStatus)
                             : ReadGadgetOptions(given, options);
    // The text decides the outcome: empty means success. As error is assigned on each call, a
    // message from an earlier call does not linger when a test uses the same string again.
    if (!error.empty()) {
        return std::nullopt;
    }
    return options;
}

// --printer is given because a command line that names neither function is refused; the other
// values checked here are defaults.
TEST(GadgetOptions, DefaultsAreTheUsbFacesIdentity) {
    std::string error;
    const auto options = Parse({"--printer"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->printer);
    EXPECT_FALSE(options->serial);
    EXPECT_EQ(options->identity.vendorId, 0xf5a0);
    EXPECT_EQ(options->identity.productId, 0x0101);
    EXPECT_EQ(options->identity.serial, "ZV00123401");
    EXPECT_EQ(options->identity.manufacturer, "Zarvo Systems");
    EXPECT_EQ(options->line, (LineSettings{9600, Parity::None, 8}));
    EXPECT_TRUE(options->program.empty());
}

TEST(GadgetOptions, UserNamesWhoRunsTheProgram) {
    std::string error;
    const auto options = Parse({"--printer", "--user", "root", "--", "true"}, error);
    ASSERT_TRUE(options) << error;
    // programUser may be empty, so it is asserted before it is dereferenced. The uid comes from
    // looking the name up on the machine that runs the test, where root is 0.
    ASSERT_TRUE(options->programUser);
    EXPECT_EQ(options->programUser->uid, 0u);
    EXPECT_FALSE(Parse({"--printer", "--user", "zarvo-no-such-user", "--", "true"}, error));
    EXPECT_EQ(error, "no user named zarvo-no-such-user");
}

TEST(GadgetOptions, EveryOptionReachesItsField) {
    std::string error;
    // The values differ from the defaults, so a field that was not filled shows up. The ids are
    // hexadecimal with or without 0x: "0102" gives 0x0102. The reply is split at "=" into the tag
    // <S9> and the bytes 06 41. --user and --gadgets have tests of their own.
    const auto options = Parse({"--serial",
                                "--printer",
                                "--udc",
                                "dummy_udc.1",
                                "--name",
                                "zp",
                                "--vendor",
                                "0x1234",
                                "--product",
                                "0102",
                                "--manufacturer",
                                "M",
                                "--product-name",
                                "P",
                                "--serial-number",
                                "ZV-9",
                                "--reply",
                                "<S9>=0641",
                                "--delay",
                                "250",
                                "--record",
                                "/tmp/r",
                                "--control",
                                "/tmp/c",
                                "--line",
                                "19200,O,7",
                                "--paper",
                                "jam",
                                "--",
                                "usbcon",
                                "--help"},
                               error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->printer && options->serial);
    EXPECT_EQ(options->udc, "dummy_udc.1");
    EXPECT_EQ(options->name, "zp");
    EXPECT_EQ(options->identity.vendorId, 0x1234);
    EXPECT_EQ(options->identity.productId, 0x0102);
    EXPECT_EQ(options->identity.manufacturer, "M");
    EXPECT_EQ(options->identity.product, "P");
    EXPECT_EQ(options->identity.serial, "ZV-9");
    ASSERT_EQ(options->replies.size(), 1u);
    EXPECT_EQ(options->replies[0].first, "<S9>");
    EXPECT_EQ(options->replies[0].second, (std::vector<std::uint8_t>{0x06, 0x41}));
    EXPECT_EQ(options->delayMs, 250);
    EXPECT_EQ(options->recordPath, "/tmp/r");
    EXPECT_EQ(options->controlPath, "/tmp/c");
    EXPECT_EQ(options->line, (LineSettings{19200, Parity::Odd, 7}));
    EXPECT_EQ(options->paper, PaperState::Jammed);
    // The program keeps its own options.
    EXPECT_EQ(options->program, (std::vector<std::string>{"usbcon", "--help"}));
}

TEST(GadgetOptions, ParsingTwiceStartsAfresh) {
    std::string error;
    ASSERT_TRUE(Parse({"--printer", "--udc", "a"}, error));
    // The second line names --serial alone, so a printer flag or a controller "a" found in its
    // result could only have come from the first call. Neither the values nor the parser's
    // position may carry over.
    const auto again = Parse({"--serial"}, error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(again->serial);
    EXPECT_FALSE(again->printer);
    EXPECT_EQ(again->udc, "");
}

TEST(GadgetOptions, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // The rows with "exit status 2" are refused by the command line parser: an unknown option, a
    // missing value, and a program named without "--" before it. The other messages come from
    // ReadGadgetOptions. Among those, 12345 is read as hexadecimal and lies above ffff, and
    // "<S1>=1" has half a byte. The 126 characters are what a USB string descriptor can hold: its
    // length byte allows 255 bytes, 2 are the header, and each UTF-16 unit takes 2.
    const Case cases[] = {
        {{}, "give --printer, --serial or both"},
        {{"--udc", "x"}, "give --printer, --serial or both"},
        {{"--printer", "--vendor", "12345"},
         "--vendor takes a hexadecimal number 0..ffff, not 12345"},
        {{"--printer", "--product", "zz"}, "--product takes a hexadecimal number 0..ffff, not zz"},
        {{"--printer", "--line", "9600,X,8"}, "bad --line 9600,X,8 (e.g. 19200,O,7)"},
        {{"--printer", "--reply", "<S1>"}, "bad --reply <S1> (TAG=HEX, e.g. \"<S1>=11\")"},
        {{"--printer", "--reply", "<S1>=1"}, "bad --reply <S1>=1 (TAG=HEX, e.g. \"<S1>=11\")"},
        {{"--printer", "--delay", "-1"}, "--delay takes milliseconds 0..600000, not -1"},
        {{"--printer", "--paper", "wet"}, "--paper takes ready, out or jam, not wet"},
        {{"--printer", "--bogus"}, "exit status 2"},
        {{"--printer", "--udc"}, "exit status 2"},
        {{"--printer", "usbcon"}, "exit status 2"},
        {{"--printer", "--gadgets", "0"}, "--gadgets takes a number 1..32, not 0"},
        {{"--printer", "--gadgets", "33"}, "--gadgets takes a number 1..32, not 33"},
        {{"--printer", "--serial-number", std::string(127, 'S')},
         "--serial-number takes at most 126 characters, not 127"},
        {{"--printer", "--manufacturer", std::string(300, 'M')},
         "--manufacturer takes at most 126 characters, not 300"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.words, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Printer 2 and later of --gadgets N: a name, a serial number, a FIFO and a record of their
// own; the rest as given.
TEST(GadgetOptions, EachOfSeveralGadgetsHasItsOwnNamesAndFiles) {
    std::string error;
    const auto options = Parse({"--printer", "--gadgets", "3", "--name", "p", "--serial-number",
                                "ZV00123409", "--control", "/tmp/c", "--record", "/tmp/r",
                                "--product", "0102", "--udc", "dummy_udc.0"},
                               error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->gadgets, 3);
    // The index counts from 0 while the names count from 1. Index 0 keeps everything as given,
    // without a suffix.
    const GadgetOptions first = OptionsOfGadget(*options, 0);
    EXPECT_EQ(first.name, "p");
    EXPECT_EQ(first.identity.serial, "ZV00123409");
    EXPECT_EQ(first.controlPath, "/tmp/c");
    EXPECT_EQ(first.recordPath, "/tmp/r");
    // Index 2 is the third printer: the name gets "-3", the file paths get ".3", and the serial
    // number goes up by the index, from 00123409 to 00123411. The product id is shared by all.
    const GadgetOptions third = OptionsOfGadget(*options, 2);
    EXPECT_EQ(third.name, "p-3");
    EXPECT_EQ(third.identity.serial, "ZV00123411");
    EXPECT_EQ(third.controlPath, "/tmp/c.3");
    EXPECT_EQ(third.recordPath, "/tmp/r.3");
    EXPECT_EQ(third.identity.productId, 0x0102);
    EXPECT_TRUE(third.printer);

    // As many as dummy_hcd num=32 gives controllers, the most it takes.
    const auto most = Parse({"--printer", "--gadgets", "32"}, error);
    ASSERT_TRUE(most) << error;
    EXPECT_EQ(most->gadgets, 32);
    // The default serial number ends in 00123401, and 31 more gives 00123432.
    EXPECT_EQ(OptionsOfGadget(*most, 31).identity.serial, "ZV00123432");

    // Without --name, --control or --record: the default name, and no files.
    const auto plain = Parse({"--serial", "--gadgets", "2"}, error);
    ASSERT_TRUE(plain) << error;
    const GadgetOptions second = OptionsOfGadget(*plain, 1);
    // The default name holds the process id, which matches here because the options are read in
    // the test's own process. Paths that were not given must stay empty; a bare ".2" would be
    // taken for a file to use.
    EXPECT_EQ(second.name, "zarvo-" + std::to_string(::getpid()) + "-2");
    EXPECT_EQ(second.controlPath, "");
    EXPECT_EQ(second.recordPath, "");
}

TEST(GadgetOptions, SerialNumbersCountOnInTheirTrailingDigits) {
    // The digits at the end are counted up and keep their leading zeros, so 00123409 becomes
    // 00123410; they grow when they must, as from 99 to 100. A text without digits at its end gets
    // "-" and the count plus one, the printer's number: "ZV-A" with 1 gives "ZV-A-2", and an empty
    // text with 2 gives "-3".
    const std::tuple<std::string, int, std::string> cases[] = {
        {"ZV00123401", 1, "ZV00123402"}, {"ZV00123409", 1, "ZV00123410"},
        {"ZV-99", 1, "ZV-100"},          {"5", 123, "128"},
        {"ZV-A", 1, "ZV-A-2"},           {"", 2, "-3"},
    };
    for (const auto& [serial, by, counted] : cases) {
        EXPECT_EQ(CountedSerial(serial, by), counted) << serial << " + " << by;
    }
}

TEST(GadgetOptions, HelpListsEveryOption) {
    std::string error;
    // Help yields no options although its status is 0, because it ends the run before any are
    // read.
    EXPECT_FALSE(Parse({"--help"}, error));
    EXPECT_EQ(error, "exit status 0");
    // The help text is made from the same kGadgetFace that Parse hands to the parser.
    const std::string usage = HelpText(kGadgetFace);
    for (const char* option : {"--printer", "--serial", "--udc NAME", "--line B,P,BITS",
                               "--control FIFO", "--serial-number TEXT", "--gadgets N"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace zarvo::vp
