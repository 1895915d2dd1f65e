// usb_control_socket.h - the USB face's control socket: a Unix stream socket in a new
// temporary folder, served on GLib's default main context while the face's loop runs. Each
// connection sends commands one a line (usb_control_commands.h) and reads one answer line for
// each. No client holds the loop up: answers wait for a client that does not read them
// (64 KiB at most; beyond that its commands wait in the socket), while the others are served.
//
//   Open()       makes the folder and listens; returns why it cannot, or ""
//   Path()       the socket, for ZARVO_VIRTUAL_USB_CONTROL
// The socket and its folder are gone when the object goes.
#pragma once

#include "usb_bus.h"

#include <string>

namespace zarvo::vp {

class UsbControlSocket {
public:
    explicit UsbControlSocket(UsbBus& bus) : bus_(bus) {}
    ~UsbControlSocket();
    UsbControlSocket(const UsbControlSocket&) = delete;
    UsbControlSocket& operator=(const UsbControlSocket&) = delete;

    [[nodiscard]] std::string Open();
    const std::string& Path() const { return path_; }

private:
    UsbBus& bus_;
    std::string folder_;
    std::string path_;
    int listener_ = -1;
    unsigned listening_ = 0; // the main context's source for new connections
};

} // namespace zarvo::vp
