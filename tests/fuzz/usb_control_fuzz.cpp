// The control requests a host sends the virtual USB printer, and the strings it is given
// (--serial): every answer to a request from the device fits the host's wLength, and every
// descriptor and the IEEE 1284 id say their own length right, whatever the strings hold.
//
// Input: the manufacturer, product and serial strings, each ended by a zero byte, then
// control requests of 8 setup bytes each; what is left over is sent to the bulk OUT endpoint.
#include "fuzz_check.h"
#include "virtual_usb_printer.h"

#include <string>

using zarvo::fuzz::Check;
namespace vp = zarvo::vp;

namespace {

void CheckDescriptors(const vp::UsbIdentity& identity) {
    const auto device = vp::DeviceDescriptor(identity);
    Check(device.size() == 18 && device[0] == 18 && device[1] == 1, "an 18-byte device descriptor");
    const auto configuration = vp::ConfigurationDescriptor(identity);
    Check(configuration.size() >= 9 &&
              static_cast<std::size_t>(configuration[2] | (configuration[3] << 8)) ==
                  configuration.size(),
          "a configuration descriptor says its total length");
    for (int index = 0; index < 256; ++index) {
        const auto string = vp::StringDescriptor(identity, static_cast<std::uint8_t>(index));
        if (!string) {
            continue;
        }
        Check(string->size() >= 2 && string->size() <= 255 && string->size() % 2 == 0,
              "a string descriptor of 2..254 bytes in UTF-16 units");
        Check((*string)[0] == string->size() && (*string)[1] == 3,
              "a string descriptor says its own length");
    }
    const auto id = vp::DeviceIdAnswer(identity);
    Check(id.size() >= 2 && static_cast<std::size_t>((id[0] << 8) | id[1]) == id.size(),
          "the device id says its own length");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = zarvo::fuzz::Text(data, size);
    std::string strings[3];
    for (std::string& text : strings) {
        const std::size_t end = rest.find('\0');
        text = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    vp::UsbIdentity identity;
    identity.vendorId = 0x1234;
    identity.productId = 0x0101;
    identity.manufacturer = strings[0];
    identity.product = strings[1];
    identity.serial = strings[2];
    CheckDescriptors(identity);

    vp::VirtualUsbPrinter printer(identity);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
    std::size_t at = 0;
    for (; at + 8 <= rest.size(); at += 8) {
        const std::span<const std::uint8_t, 8> setup(bytes + at, 8);
        const std::size_t length = setup[6] | (setup[7] << 8);
        const auto answer = printer.Control(setup);
        if (answer && (setup[0] & 0x80) != 0) {
            Check(answer->size() <= length, "an answer fits the host's wLength");
        } else if (answer) {
            Check(answer->empty(), "a request to the device has no data to answer");
        }
    }
    printer.BulkOut({bytes + at, rest.size() - at});
    Check(printer.ReplySize() == printer.TakeReply(1 << 20).size(), "the reply is taken whole");
    return 0;
}
