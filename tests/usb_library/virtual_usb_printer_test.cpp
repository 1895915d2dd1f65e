// The virtual USB printer without a bus: what its descriptors say, how it answers control
// requests, how its interface passes between the printer driver and a program, and its
// command line.
#include "usb_face_options.h"
#include "virtual_usb_printer.h"
#include "zarvo/usb/vendor_filter.h"
#include "zarvo/vp/usb_descriptors.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zarvo::vp {
namespace {

using Bytes = std::vector<std::uint8_t>;
using SetupPacket = std::array<std::uint8_t, 8>;

// A fixed identity with easily checked values. The two bytes of product id 0x0102 differ, so a
// descriptor that swapped them would fail, and the four-character serial fixes the length of
// string 3 at 10 bytes.
UsbIdentity Identity() {
    UsbIdentity identity;
    identity.vendorId = usb::kZarvoVendorId;
    identity.productId = 0x0102;
    identity.serial = "ZV01";
    return identity;
}

TEST(UsbDescriptorsTest, DeviceDescriptorNamesVendorProductAndStrings) {
    const Bytes device = DeviceDescriptor(Identity());
    // The size is asserted because the lines below index up to byte 17.
    ASSERT_EQ(device.size(), 18u);
    EXPECT_EQ(device[0], 18);
    EXPECT_EQ(device[1], 1);
    // Descriptor fields are little-endian: for the product id, 0x02 in byte 10 and 0x01 in byte 11
    // give 0x02 | 0x01 << 8 = 0x0102.
    EXPECT_EQ(device[8] | device[9] << 8, usb::kZarvoVendorId);
    EXPECT_EQ(device[10] | device[11] << 8, 0x0102);
    EXPECT_EQ(device[16], 3) << "serial number is string 3";
    EXPECT_EQ(device[17], 1);
}

TEST(UsbDescriptorsTest, ConfigurationHasOneBidirectionalPrinterInterface) {
    const Bytes config = ConfigurationDescriptor(Identity());
    // The configuration is one block of 32 bytes: its own 9, the interface's 9 and two endpoints
    // of 7. The interface therefore starts at offset 9 and the endpoints at 18 and 25, which the
    // fixed offsets below rely on.
    ASSERT_EQ(config.size(), 9u + 9u + 7u + 7u);
    // The total length covers the whole block, not just the first 9 bytes, because a host uses it
    // to decide how much to fetch.
    EXPECT_EQ(config[2] | config[3] << 8, static_cast<int>(config.size()));
    EXPECT_EQ(config[4], 1);
    const std::uint8_t* interface = config.data() + 9;
    EXPECT_EQ(interface[1], 4);
    EXPECT_EQ(interface[4], 2);
    EXPECT_EQ(interface[5], 7);
    EXPECT_EQ(interface[7], 2) << "bidirectional protocol";
    EXPECT_EQ(config[18 + 2], kBulkOutEndpoint);
    EXPECT_EQ(config[25 + 2], kBulkInEndpoint);
    // Byte 3 of an endpoint descriptor holds its transfer type, and 2 is bulk.
    EXPECT_EQ(config[18 + 3], 2);
    EXPECT_EQ(config[25 + 3], 2);
}

TEST(UsbDescriptorsTest, StringsAreUtf16WithTheirLength) {
    const UsbIdentity identity = Identity();
    // String 0 is not text but the list of languages, here the single id 0x0409, low byte first.
    EXPECT_EQ(StringDescriptor(identity, 0), (Bytes{4, 3, 0x09, 0x04}));
    // Two header bytes plus two for each character: 2 + 2 * 4 = 10.
    EXPECT_EQ(StringDescriptor(identity, 3), (Bytes{10, 3, 'Z', 0, 'V', 0, '0', 0, '1', 0}));
    EXPECT_FALSE(StringDescriptor(identity, 4).has_value());
    const Bytes id = DeviceIdAnswer(identity);
    const std::string text(id.begin() + 2, id.end());
    // The device id starts with a big-endian length, unlike the descriptors, and that length
    // counts its own two bytes.
    EXPECT_EQ((id[0] << 8) | id[1], static_cast<int>(id.size()));
    EXPECT_NE(text.find("CLS:PRINTER;"), std::string::npos);
}

// A descriptor's length is one byte: a string past 126 units would make it lie.
TEST(UsbDescriptorsTest, AStringIsCutAt126UnitsSoItsDescriptorSaysItsLength) {
    for (const std::size_t given : {126u, 127u, 200u}) {
        UsbIdentity identity = Identity();
        identity.serial.assign(given, 'S');
        const auto serial = StringDescriptor(identity, 3);
        ASSERT_TRUE(serial) << given;
        EXPECT_EQ(serial->size(), 2u + 2 * 126) << given;
        EXPECT_EQ((*serial)[0], serial->size()) << given;
    }
    EXPECT_EQ(UsbStringProblem("serial", std::string(126, 'S')), "");
    EXPECT_EQ(UsbStringProblem("serial", std::string(127, 'S')),
              "--serial takes at most 126 characters, not 127");
}

// One setup packet and the answer due. An empty answer means the request succeeded without data,
// which is different from a stall.
struct ControlCase {
    const char* what;
    SetupPacket setup;
    std::optional<Bytes> answer; // nullopt: a stall
};

// The packets follow the USB layout: request type, request, then value, index and length as
// little-endian pairs. In {0x80, 6, 3, 3, 0, 0, 4, 0} the value selects string 3 and the length
// allows 4 bytes, so the answer stops after 'Z' while its first byte still says 10. One printer
// serves all rows in turn, so a row that changes its state could affect those after it.
TEST(VirtualUsbPrinterTest, AnswersControlRequests) {
    VirtualUsbPrinter printer(Identity());
    const ControlCase cases[] = {
        {"port status", {0xA1, 1, 0, 0, 0, 0, 1, 0}, Bytes{0x18}},
        {"status of another interface", {0xA1, 1, 0, 0, 1, 0, 1, 0}, std::nullopt},
        {"serial string cut to wLength", {0x80, 6, 3, 3, 0, 0, 4, 0}, Bytes{10, 3, 'Z', 0}},
        {"device descriptor head", {0x80, 6, 0, 1, 0, 0, 2, 0}, Bytes{18, 1}},
        {"string that is not there", {0x80, 6, 9, 3, 0, 0, 255, 0}, std::nullopt},
        {"set configuration 1", {0x00, 9, 1, 0, 0, 0, 0, 0}, Bytes{}},
        {"set configuration 2", {0x00, 9, 2, 0, 0, 0, 0, 0}, std::nullopt},
        {"vendor request", {0xC0, 0x77, 0, 0, 0, 0, 4, 0}, std::nullopt},
        {"soft reset", {0x21, 2, 0, 0, 0, 0, 0, 0}, Bytes{}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printer.Control(c.setup), c.answer);
    }
}

// The status byte is worked out from the model at each request, so a change of paper shows at
// once. Bit 0x20 means paper empty, 0x10 selected and 0x08 no error: ready is 0x10 | 0x08 = 0x18,
// and a jam keeps only 0x10.
TEST(VirtualUsbPrinterTest, PortStatusFollowsThePaper) {
    VirtualUsbPrinter printer(Identity());
    const SetupPacket status = {0xA1, 1, 0, 0, 0, 0, 1, 0};
    const std::pair<PaperState, std::uint8_t> cases[] = {
        {PaperState::Ready, 0x18}, {PaperState::OutOfPaper, 0x20}, {PaperState::Jammed, 0x10}};
    for (const auto& [paper, byte] : cases) {
        printer.Model().paper = paper;
        EXPECT_EQ(printer.Control(status), Bytes{byte});
    }
}

TEST(VirtualUsbPrinterTest, BulkRepliesWaitUntilTakenAndSoftResetDropsThem) {
    VirtualUsbPrinter printer(Identity());
    const Bytes sent = {'<', 'S', '1', '>', '<', 'p', '>'};
    printer.BulkOut(sent);
    ASSERT_TRUE(printer.HasReply());
    // "<S1>" is answered with 17 (X-On) and "<p>" with 6 (ACK). Taking one byte leaves the other
    // queued, and asking for 64 returns just the one that is left.
    EXPECT_EQ(printer.TakeReply(1), Bytes{17});
    EXPECT_EQ(printer.TakeReply(64), Bytes{6});
    EXPECT_FALSE(printer.HasReply());
    EXPECT_EQ(printer.Model().Received(), sent);

    // Both replies are pending again and none is taken, so only the soft reset can have emptied
    // the queue.
    printer.BulkOut(sent);
    EXPECT_TRUE(printer.Control(SetupPacket{0x21, 2, 0, 0, 0, 0, 0, 0}).has_value());
    EXPECT_FALSE(printer.HasReply());
}

// The steps form one walk through the interface's states and depend on their order: printer
// driver, nobody, program, nobody, printer driver.
TEST(VirtualUsbPrinterTest, InterfacePassesBetweenDriverAndProgramAsTheKernelLetsIt) {
    VirtualUsbPrinter printer(Identity());
    EXPECT_EQ(printer.Driver(), InterfaceDriver::Printer);
    EXPECT_EQ(printer.Claim(), -EBUSY) << "the printer driver holds it at plug-in";
    // 0 says the driver was already attached; the 1 near the end says this call attached it.
    EXPECT_EQ(printer.ConnectDriver(), 0);
    EXPECT_EQ(printer.DisconnectDriver(), 0);
    EXPECT_EQ(printer.DisconnectDriver(), -ENODATA);
    // With the driver gone but no claim made yet, there is nothing to release.
    EXPECT_EQ(printer.Release(), -EINVAL);
    EXPECT_EQ(printer.Claim(), 0);
    EXPECT_STREQ(DriverName(printer.Driver()), "usbfs");
    EXPECT_EQ(printer.Claim(), -EBUSY);
    EXPECT_EQ(printer.ConnectDriver(), -EBUSY) << "not while a program holds it";
    EXPECT_EQ(printer.Release(), 0);
    EXPECT_EQ(printer.ConnectDriver(), 1);
    EXPECT_STREQ(DriverName(printer.Driver()), "usblp");
}

// Runs the words through both parsing steps, as the real command line would go. On failure it
// returns nullopt and leaves the reason in error; on success error is empty. The words are a copy
// because argv needs writable strings, and "usb" is inserted before any pointer is taken, since
// inserting moves the strings.
std::optional<UsbFaceOptions> Parse(std::vector<std::string> words, std::string* error) {
    words.insert(words.begin(), "usb");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The closing null follows the argv convention and is not part of the count passed below.
    argv.push_back(nullptr);
    const CommandLine given =
        ParseCommandLine(static_cast<int>(words.size()), argv.data(), kUsbFace);
    // An exit status from the first step ends the matter; the options are read only without one.
    UsbFaceOptions options;
    *error = given.exitStatus ? "exit status " + std::to_string(*given.exitStatus)
                              : ReadUsbFaceOptions(given, options);
    if (!error->empty()) {
        return std::nullopt;
    }
    return options;
}

TEST(UsbFaceOptionsTest, DefaultsToOneZarvoPrinter) {
    std::string error;
    // What follows "--" belongs to the program, so "-x" is passed on and not refused as an unknown
    // option.
    const auto options = Parse({"--", "usbcon", "-x"}, &error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->printers.size(), 1u);
    EXPECT_EQ(options->printers[0].vendorId, usb::kZarvoVendorId);
    EXPECT_EQ(options->printers[0].productId, 0x0101);
    EXPECT_EQ(options->printers[0].serial, "ZV00123401");
    EXPECT_EQ(options->program, (std::vector<std::string>{"usbcon", "-x"}));
}

TEST(UsbFaceOptionsTest, SerialsAndProductsGoToThePrintersInOrder) {
    std::string error;
    const auto options =
        Parse({"--printers", "3", "--serial", "A1", "--product", "0x0001", "--product", "102",
               "--other-printer", "--paper", "jam", "--", "prog"},
              &error);
    ASSERT_TRUE(options) << error;
    // Three printers from --printers and one more from --other-printer, which comes last.
    ASSERT_EQ(options->printers.size(), 4u);
    EXPECT_EQ(options->printers[0].serial, "A1");
    // Default serials are numbered by position: the second printer gets ...02 although the first
    // was given its own.
    EXPECT_EQ(options->printers[1].serial, "ZV00123402");
    EXPECT_EQ(options->printers[0].productId, 0x0001);
    // Product ids are read as hexadecimal even without 0x, so "102" is 0x0102.
    EXPECT_EQ(options->printers[1].productId, 0x0102);
    EXPECT_EQ(options->printers[2].productId, 0x0102) << "the last product holds for the rest";
    EXPECT_NE(options->printers[3].vendorId, usb::kZarvoVendorId);
    EXPECT_EQ(options->paper, PaperState::Jammed);
}

TEST(UsbFaceOptionsTest, RefusesBadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {"--printers", "201", "--", "p"},
        {"--printers", "-1", "--", "p"},
        {"--printers", "two", "--", "p"},
        {"--product", "0x10000", "--", "p"},
        {"--vendor", "xyz", "--", "p"},
        {"--paper", "wet", "--", "p"},
        {"--serial"},
        {"--serial", std::string(127, 'S'), "--", "p"},
        {"--frobnicate", "--", "p"},
        {"--printers", "2"},
        {"--"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words.front());
        std::string error;
        EXPECT_FALSE(Parse(words, &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace zarvo::vp
