// device_events.h - the one event layer of the kit: a device of device_list.h plugged in or
// unplugged, as the kernel tells it, and paths of the caller's own that appear or go.
//
//   OpenDeviceEvents(reason, filter, earlier, which)
//                        the system's events (a udev monitor); null, with the reason, when
//                        the system gives none. earlier: whether the devices already there
//                        are listed at the start (below); which: every kind, or the USB
//                        printers alone
//   Fd()                 a file descriptor that is readable while Take() has something: wait
//                        on it with poll() (a console loop), a QSocketNotifier (a window) or
//                        epoll (a watch loop); it stays the same for the object's life
//   Take()               the events that have come since the last call, oldest first; never
//                        blocks, and may be empty after a wake-up (an event of no interest)
//   WatchPath(path)      also tell when path appears or goes (below); false when its folder
//                        cannot be watched (it does not exist), and the reason then
//   ForgetPath(path)     stop that
//
// An event is Added or Removed with the device's identity. The layer remembers the identity
// of every device it has listed or seen added, so a Removed event carries what the device
// had (its USB serial-number string, its links) although the kernel has already taken it out
// of sysfs; a caller matches a device it lost with Names(device, path) or the USB serial
// number. Only the kinds of device_list.h come (the USB printers through the vendor filter).
// That list is one walk of sysfs over every tty of the machine, the virtual consoles too: a
// caller that only waits for a device to come (Added) opens with EarlierDevices::NotListed
// and spares it; then a device that was there before the start is removed with what the
// kernel's event still says of it, and one plugged in after it as above.
//
// A watched path gives an Added event with kind WatchedPath and devnode the path when a file
// of that name is created or moved into its folder, and Removed when it is deleted or moved
// away: a symlink of the user's own, a pseudo-terminal's link. The same plug can thus come
// twice (the device's event and its link's); a caller acts on the first that finds the device
// there, and takes one that cannot yet be opened (udev still setting its permissions) as not
// back yet.
//
// Where udev runs, the events are udev's, after its rules have made the links and set the
// permissions; where it does not (a container, a minimal machine), the kernel's own, with
// device files but without links. Nothing is asked at intervals: between events the caller
// sleeps in its wait.
#pragma once

#include "zarvo/devices/device_identity.h"
#include "zarvo/usb/vendor_filter.h"

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace zarvo::devices {

enum class DeviceChange { Added, Removed };

struct DeviceEvent {
    DeviceChange change = DeviceChange::Added;
    DeviceIdentity device;
};

class DeviceEvents {
public:
    virtual ~DeviceEvents() = default;

    virtual int Fd() const = 0;
    virtual std::vector<DeviceEvent> Take() = 0;
    virtual bool WatchPath(const std::string& path, std::error_code& reason) = 0;
    virtual void ForgetPath(const std::string& path) = 0;
};

enum class EarlierDevices { Listed, NotListed };
// Which devices' events come: all the kinds above, or the USB printers alone (a caller that
// watches only those is then not woken by the printer driver's nodes, which come and go each
// time a program takes a printer from usblp and gives it back).
enum class EventDevices { All, UsbPrintersOnly };

std::unique_ptr<DeviceEvents> OpenDeviceEvents(
    std::error_code& reason, const usb::VendorFilter& filter = usb::VendorFilterFromEnvironment(),
    EarlierDevices earlier = EarlierDevices::Listed, EventDevices which = EventDevices::All);

} // namespace zarvo::devices
