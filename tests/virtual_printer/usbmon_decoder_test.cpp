// What the tap reads of a usbmon capture: the printer's bulk bytes both ways, its status and
// serial-number answers matched to their requests, and nothing of other devices or of
// failed requests. The packets are built as usbmon's binary interface lays them out.
#include "usbmon_decoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <pcap/dlt.h>
#include <pcap/usb.h>

namespace zarvo::vp {
namespace {

using Kind = TranscriptEntry::Kind;
using Bytes = std::vector<std::uint8_t>;

// The decoder under test follows this one device address. Packets take it by default, and kPrinter
// + 1 serves as some other device on the same bus.
constexpr int kPrinter = 7;
constexpr int kSerialIndex = 3;
// The top bit of an endpoint address is its direction: 0x82 is endpoint 2 inwards, 0x01 is
// endpoint 1 outwards, and 0x80 is the control endpoint used for a read.
constexpr std::uint8_t kBulkOut = 0x01, kBulkIn = 0x82, kControl = 0x80;

// The defaults make a successful bulk OUT submission to the followed device, so a test names just
// what differs. Designated initializers must keep the order of declaration, so moving a field
// breaks the packets below.
struct Packet {
    std::uint64_t id = 1;
    char event = URB_SUBMIT;
    std::uint8_t type = URB_BULK;
    std::uint8_t endpoint = kBulkOut;
    int device = kPrinter;
    int status = 0;
    std::optional<pcap_usb_setup> setup{};
    Bytes data{};
};

// Fills the longer, memory-mapped form of the header, then copies as much of it as the link type
// has. This works because the plain header's fields are the first fields of the mapped one.
Bytes Captured(const Packet& packet, int linkType) {
    pcap_usb_header_mmapped header{};
    header.id = packet.id;
    header.event_type = static_cast<std::uint8_t>(packet.event);
    header.transfer_type = packet.type;
    header.endpoint_number = packet.endpoint;
    header.device_address = static_cast<std::uint8_t>(packet.device);
    header.bus_id = 1;
    // In usbmon a zero flag means that the setup or data bytes are present; a character there says
    // that they are not.
    header.setup_flag = packet.setup ? 0 : '-';
    header.data_flag = packet.data.empty() ? '<' : 0;
    header.status = packet.status;
    header.urb_len = static_cast<std::uint32_t>(packet.data.size());
    header.data_len = static_cast<std::uint32_t>(packet.data.size());
    if (packet.setup) {
        header.s.setup = *packet.setup;
    }
    const std::size_t size =
        linkType == DLT_USB_LINUX_MMAPPED ? sizeof header : sizeof(pcap_usb_header);
    Bytes bytes(size);
    std::memcpy(bytes.data(), &header, size);
    bytes.insert(bytes.end(), packet.data.begin(), packet.data.end());
    return bytes;
}

class UsbmonDecoderTest : public ::testing::TestWithParam<int> {
protected:
    // A fixed time of five seconds goes in with the bytes, so a test can tell that an entry
    // carries the capture's time and not the clock's.
    std::optional<TranscriptEntry> Decode(const Packet& packet) {
        const Bytes bytes = Captured(packet, GetParam());
        return decoder.Decode(TranscriptTime(std::chrono::seconds(5)), bytes.data(), bytes.size());
    }

    // Lives through one test: a submission decoded earlier decides what a later completion with
    // the same id means, so the order of Decode calls matters.
    UsbmonDecoder decoder{GetParam(), kPrinter, kSerialIndex};
};

TEST_P(UsbmonDecoderTest, BulkOutIsTakenAtItsSubmissionAndBulkInAtItsCompletion) {
    ASSERT_TRUE(decoder.Knows());
    const auto out = Decode({.data = {'<', 'S', '1', '>'}});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->kind, Kind::ToPrinter);
    EXPECT_EQ(out->bytes, (Bytes{'<', 'S', '1', '>'}));
    EXPECT_EQ(out->time, TranscriptTime(std::chrono::seconds(5)));
    // It has the same id as the submission above, since usbmon reports one transfer twice. An
    // entry here as well would put the write in the transcript twice.
    EXPECT_FALSE(Decode({.event = URB_COMPLETE, .data = {}})) << "the OUT completion adds nothing";

    EXPECT_FALSE(Decode({.id = 2, .endpoint = kBulkIn})) << "a read waiting has no bytes yet";
    const auto in = Decode({.id = 2, .event = URB_COMPLETE, .endpoint = kBulkIn, .data = {0x11}});
    ASSERT_TRUE(in);
    EXPECT_EQ(in->kind, Kind::FromPrinter);
    EXPECT_EQ(in->bytes, Bytes{0x11});
}

TEST_P(UsbmonDecoderTest, StatusAndSerialNumberAnswersAreMatchedToTheirRequests) {
    const pcap_usb_setup status{0xA1, 1, 0, 0, 1};
    // A request for a string descriptor: the high byte of 0x0303 is the descriptor type and the
    // low byte is the string's index, here kSerialIndex.
    const pcap_usb_setup serial{0x80, 6, 0x0300 | kSerialIndex, 0x0409, 255};
    EXPECT_FALSE(Decode({.id = 10, .type = URB_CONTROL, .endpoint = kControl, .setup = status}));
    EXPECT_FALSE(Decode({.id = 11, .type = URB_CONTROL, .endpoint = kControl, .setup = serial}));
    // Request 11 is answered before request 10, so matching by arrival would fail. The
    // descriptor's length is 12: two header bytes and five UTF-16 units. The last unit, 0x00E9, is
    // outside ASCII and becomes '?'.
    const auto serialAnswer = Decode({.id = 11,
                                      .event = URB_COMPLETE,
                                      .type = URB_CONTROL,
                                      .endpoint = kControl,
                                      .data = {12, 3, 'Z', 0, 'V', 0, '0', 0, '1', 0, 0xE9, 0}});
    ASSERT_TRUE(serialAnswer);
    EXPECT_EQ(serialAnswer->kind, Kind::SerialNumber);
    EXPECT_EQ(serialAnswer->serialNumber, "ZV01?");
    const auto statusAnswer = Decode({.id = 10,
                                      .event = URB_COMPLETE,
                                      .type = URB_CONTROL,
                                      .endpoint = kControl,
                                      .data = {0x20}});
    ASSERT_TRUE(statusAnswer);
    EXPECT_EQ(statusAnswer->kind, Kind::Status);
    EXPECT_EQ(statusAnswer->status, 0x20);
}

TEST_P(UsbmonDecoderTest, OtherDevicesOtherRequestsAndFailuresGiveNothing) {
    const pcap_usb_setup status{0xA1, 1, 0, 0, 1};
    const pcap_usb_setup language{0x80, 6, 0x0300, 0, 255}; // string 0: the language list
    // The second packet carries a data byte in spite of its negative status, so it is the status
    // that must rule it out.
    const Packet nothing[] = {
        {.device = kPrinter + 1, .data = {'x'}},
        {.event = URB_COMPLETE, .endpoint = kBulkIn, .status = -71, .data = {0x11}},
        {.type = URB_INTERRUPT, .endpoint = 0x83, .data = {1}},
    };
    for (const Packet& packet : nothing) {
        EXPECT_FALSE(Decode(packet));
    }
    // Sent just to have a request pending; the answer below is a well-formed string descriptor,
    // refused because its index is 0 and not kSerialIndex.
    Decode({.id = 20, .type = URB_CONTROL, .endpoint = kControl, .setup = language});
    EXPECT_FALSE(Decode({.id = 20,
                         .event = URB_COMPLETE,
                         .type = URB_CONTROL,
                         .endpoint = kControl,
                         .data = {4, 3, 9, 4}}));
    Decode({.id = 21, .type = URB_CONTROL, .endpoint = kControl, .setup = status});
    EXPECT_FALSE(Decode({.id = 21,
                         .event = URB_COMPLETE,
                         .type = URB_CONTROL,
                         .endpoint = kControl,
                         .status = -32}))
        << "a stalled request";
    // A good answer under the id that has just failed. The failure must have dropped the pending
    // request, or 0x18 would be reported as a status.
    EXPECT_FALSE(Decode({.id = 21,
                         .event = URB_COMPLETE,
                         .type = URB_CONTROL,
                         .endpoint = kControl,
                         .data = {0x18}}))
        << "its completion was taken";
    // The buffer holds a whole packet that would decode as a write; just the length passed with it
    // is short.
    const Bytes cut = Captured({.data = {'a'}}, GetParam());
    EXPECT_FALSE(decoder.Decode({}, cut.data(), 10)) << "shorter than usbmon's header";
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, UsbmonDecoderTest,
                         ::testing::Values(DLT_USB_LINUX_MMAPPED, DLT_USB_LINUX),
                         [](const auto& info) {
                             // The name becomes part of the test's name, where gtest takes only
                             // letters, digits and underscores.
                             return info.param == DLT_USB_LINUX_MMAPPED ? "Mmapped" : "Plain";
                         });

TEST(UsbmonDecoderLinkTest, ACaptureOfAnotherKindIsNotTaken) {
    EXPECT_FALSE(UsbmonDecoder(DLT_EN10MB, kPrinter, kSerialIndex).Knows());
}

} // namespace
} // namespace zarvo::vp
