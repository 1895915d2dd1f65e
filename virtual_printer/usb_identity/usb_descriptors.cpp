#include "zarvo/vp/usb_descriptors.h"

#include <initializer_list>
#include <string_view>

namespace zarvo::vp {
namespace {

// Byte by byte: GCC 12 at -O2 warns falsely of an overread when an initializer list is
// inserted into a growing vector.
void PutBytes(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        out.push_back(byte);
    }
}

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::vector<std::uint8_t> Utf16String(const std::string& text) {
    std::vector<std::uint8_t> out{0, 3};
    for (char c : std::string_view(text).substr(0, kLongestUsbString)) {
        PutWord(out, static_cast<std::uint8_t>(c));
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

} // namespace

std::string UsbStringProblem(const std::string& option, const std::string& value) {
    if (value.size() <= kLongestUsbString) {
        return {};
    }
    return "--" + option + " takes at most " + std::to_string(kLongestUsbString) +
           " characters, not " + std::to_string(value.size());
}

std::vector<std::uint8_t> DeviceDescriptor(const UsbIdentity& identity) {
    std::vector<std::uint8_t> out{18, 1};
    PutWord(out, 0x0200); // USB 2.0
    PutBytes(out, {0, 0, 0, 64});
    PutWord(out, identity.vendorId);
    PutWord(out, identity.productId);
    PutWord(out, 0x0100);        // device release 1.00
    PutBytes(out, {1, 2, 3, 1}); // strings 1..3, one configuration
    return out;
}

std::vector<std::uint8_t> ConfigurationDescriptor(const UsbIdentity& identity) {
    std::vector<std::uint8_t> out{9, 2, 0, 0, 1, 1, 0, 0xC0, 1}; // self powered, 2 mA
    PutBytes(out, {9, 4, kPrinterInterface, 0, 2, identity.interfaceClass, 1, 2, 0});
    for (std::uint8_t endpoint : {kBulkOutEndpoint, kBulkInEndpoint}) {
        PutBytes(out, {7, 5, endpoint, 2});
        PutWord(out, kHighSpeedPacket);
        out.push_back(0);
    }
    out[2] = static_cast<std::uint8_t>(out.size());
    return out;
}

std::optional<std::vector<std::uint8_t>> StringDescriptor(const UsbIdentity& identity,
                                                          std::uint8_t index) {
    switch (index) {
    case 0:
        return std::vector<std::uint8_t>{4, 3, 0x09, 0x04};
    case 1:
        return Utf16String(identity.manufacturer);
    case 2:
        return Utf16String(identity.product);
    case 3:
        return Utf16String(identity.serial);
    default:
        return std::nullopt;
    }
}

std::string DeviceIdText(const UsbIdentity& identity) {
    return "MFG:" + identity.manufacturer + ";MDL:" + identity.product +
           ";CMD:ZTS;CLS:PRINTER;SN:" + identity.serial + ";";
}

std::vector<std::uint8_t> DeviceIdAnswer(const UsbIdentity& identity) {
    const std::string id = DeviceIdText(identity);
    const auto length = static_cast<std::uint16_t>(id.size() + 2);
    std::vector<std::uint8_t> out;
    out.reserve(length);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xff));
    out.insert(out.end(), id.begin(), id.end());
    return out;
}

} // namespace zarvo::vp
