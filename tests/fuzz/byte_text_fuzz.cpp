// Hex bytes and decimal numbers of the virtual printer's command lines and control commands
// ("--reply '<S1>=06 41'", "send 0641", "--delay 250"), and its summary of what it received:
// hex that parses comes back from HexText; a number is within its bounds; the summary is
// printable ASCII whatever the bytes; a USB id is hex of 16 bits.
#include "fuzz_check.h"
#include "zarvo/vp/byte_text.h"
#include "zarvo/vp/usb_identity_defaults.h"

#include <cstdio>
#include <string>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zarvo::fuzz::Text(data, size);

    if (const auto bytes = vp::ParseHexBytes(text)) {
        Check(bytes->size() * 2 <= text.size(), "two digits for every byte");
        const std::string hex = vp::HexText(*bytes);
        Check(hex.size() == bytes->size() * 2, "HexText writes two digits a byte");
        Check(vp::ParseHexBytes(hex) == bytes, "ParseHexBytes(HexText()) gives the bytes back");
    }

    struct Bounds {
        int low;
        int high;
    };
    for (const Bounds bounds : {Bounds{0, 60000}, Bounds{1, 16}, Bounds{-5, 5}}) {
        if (const auto value = vp::ParseDecimal(text, bounds.low, bounds.high)) {
            Check(*value >= bounds.low && *value <= bounds.high, "a number within its bounds");
            Check(!text.empty() && text.front() != '+' && text.front() != ' ',
                  "a number is all digits");
        }
    }

    // --vendor and --product of the USB and gadget faces: "0x0101", "f5A0".
    if (const auto id = vp::ParseHex16(text)) {
        const std::string_view digits =
            text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
        Check(!digits.empty() &&
                  digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos,
              "an id is hex digits after an optional 0x");
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(*id));
        Check(vp::ParseHex16(hex) == id, "an id reads back from its hex");
    }

    const std::string summary = vp::ReceivedSummary({data, size});
    for (const char c : summary) {
        Check(c >= 0x20 && c < 0x7F, "the summary of received bytes is printable ASCII");
    }
    Check(summary.size() <= 64 + 4 * 160 + 3, "the summary shows at most 160 bytes");
    return 0;
}
