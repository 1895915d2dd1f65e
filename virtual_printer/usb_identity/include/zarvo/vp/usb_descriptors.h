// usb_descriptors.h - the USB descriptors a virtual Zarvo printer presents: one configuration
// with one printer-class interface (class 7, subclass 1, bidirectional protocol 2), a bulk
// OUT endpoint 0x01 and a bulk IN endpoint 0x82, and the strings 1 manufacturer, 2 product,
// 3 serial number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::vp {

inline constexpr std::uint8_t kBulkOutEndpoint = 0x01;
inline constexpr std::uint8_t kBulkInEndpoint = 0x82;
inline constexpr std::uint8_t kPrinterInterface = 0;
inline constexpr std::uint16_t kHighSpeedPacket = 512;
// The most UTF-16 units a string descriptor holds (its length is one byte); each byte of a
// string below is one unit. The faces refuse a longer string on their command lines, and a
// descriptor is cut there.
inline constexpr std::size_t kLongestUsbString = 126;

// "--NAME takes at most 126 characters, not N" for a string too long for a descriptor, or an
// empty text.
std::string UsbStringProblem(const std::string& option, const std::string& value);

struct UsbIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string manufacturer = "Zarvo Systems";
    std::string product = "Virtual ticket printer";
    std::string serial;
    std::uint8_t interfaceClass = 7; // 7: printer
};

// The 18-byte device descriptor.
std::vector<std::uint8_t> DeviceDescriptor(const UsbIdentity& identity);
// The configuration descriptor with its interface and endpoint descriptors.
std::vector<std::uint8_t> ConfigurationDescriptor(const UsbIdentity& identity);
// Index 0: the language list (US English); 1..3 the strings above in UTF-16LE; others none.
std::optional<std::vector<std::uint8_t>> StringDescriptor(const UsbIdentity& identity,
                                                          std::uint8_t index);
// The IEEE 1284 device id text ("MFG:...;MDL:...;CMD:ZTS;CLS:PRINTER;SN:...;").
std::string DeviceIdText(const UsbIdentity& identity);
// The printer class GET_DEVICE_ID answer: a big-endian length, then the IEEE 1284 id text.
std::vector<std::uint8_t> DeviceIdAnswer(const UsbIdentity& identity);

} // namespace zarvo::vp
