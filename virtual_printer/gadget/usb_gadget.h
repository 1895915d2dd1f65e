// usb_gadget.h - the virtual printer as a USB device of this machine's USB device controller
// (UDC): a gadget in configfs, set up through libusbgx, with one configuration holding the
// functions asked for.
//
// GadgetConfigfs: libusbgx's view of configfs, read once for every gadget of the process.
//   Open()                read it; returns the reason and its fix when it cannot
//   UdcNames()            the device controllers there are, in libusbgx's order
//
// UsbGadget: one gadget.
//   Create(configfs, spec)
//                         make the gadget (ids, strings, configuration, functions); returns a
//                         reason and its fix when configfs, a module or a UDC is missing
//   Plug()                bind the gadget to its UDC: the host sees the device attached
//   Unplug()              unbind it: the host sees the device go, as at a pulled cable
//   Configured()          the host has set the device's configuration
//   ~UsbGadget()          unbind and remove everything Create made
//
// The serial function is FunctionFS instance FfsInstance(): its ep0 must carry descriptors
// (mount functionfs with that device name) before Plug can bind. It comes first in the
// configuration so that its two interfaces are 0 and 1, as its union descriptor says.
// Debian 12's libusbgx knows no printer function; that one function directory and its link
// into the configuration are made here by hand, beside what libusbgx makes. That libusbgx
// also refuses to read configfs while any gadget holds a function it does not know, so one
// process with printers runs at a time; it reads configfs once and then makes all its
// gadgets (the GadgetConfigfs outlives them).
#pragma once

#include "zarvo/vp/usb_descriptors.h"

#include <string>
#include <vector>

struct usbg_state;
struct usbg_gadget;
struct usbg_udc;

namespace zarvo::vp {

struct GadgetSpec {
    std::string name; // the gadget's directory under usb_gadget/
    std::string udc;  // empty: the first device controller
    UsbIdentity identity;
    bool printer = false;
    bool serial = false;
};

class GadgetConfigfs {
public:
    GadgetConfigfs() = default;
    ~GadgetConfigfs();
    GadgetConfigfs(const GadgetConfigfs&) = delete;
    GadgetConfigfs& operator=(const GadgetConfigfs&) = delete;

    [[nodiscard]] std::string Open();
    usbg_state* State() const { return state_; }
    std::vector<std::string> UdcNames() const;

private:
    usbg_state* state_ = nullptr;
};

class UsbGadget {
public:
    UsbGadget() = default;
    ~UsbGadget();
    UsbGadget(const UsbGadget&) = delete;
    UsbGadget& operator=(const UsbGadget&) = delete;

    [[nodiscard]] std::string Create(GadgetConfigfs& configfs, const GadgetSpec& spec);
    [[nodiscard]] std::string Plug();
    void Unplug();
    bool Plugged() const { return plugged_; }

    const std::string& UdcName() const { return udcName_; }
    // The device controller's state file, for poll() with POLLPRI: it changes when the host
    // configures the device, and when it goes. -1 before Create.
    int StateFd() const { return stateFd_; }
    // true when the host has configured the device (its functions can carry data).
    bool Configured() const;
    const std::string& FfsInstance() const { return ffsInstance_; }

private:
    void Remove();

    usbg_gadget* gadget_ = nullptr;
    usbg_udc* udc_ = nullptr;
    std::string udcName_;
    std::string ffsInstance_;
    std::string printerFunctionDir_; // made by hand; empty when there is none
    std::string printerLink_;
    int stateFd_ = -1;
    bool plugged_ = false;
};

} // namespace zarvo::vp
