// device_watch.h - the kit's device events (zarvo/devices/device_events.h) in a Qt event loop:
// the events' descriptor behind a QSocketNotifier, each event handed to the handler as it
// comes, while the window waits on nothing else.
//
//   DeviceWatch(handler, events)  events: null opens the system's; when that fails, the
//                                 watch stays idle and Reason() says why
//   DeviceWatch(handler, earlier) the system's, the devices already there listed or not
//                                 (EarlierDevices in device_events.h)
//   IsWatching()                  whether events come at all
//   WatchPath(path), ForgetPath   as DeviceEvents: a path of one's own that appears or goes
//
// The handler runs on the watch's thread, from the event loop, once per event.
#pragma once

#include "zarvo/devices/device_events.h"

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <system_error>

namespace zarvo::qt {

class DeviceWatch {
public:
    using Handler = std::function<void(const devices::DeviceEvent&)>;

    explicit DeviceWatch(Handler handler, std::unique_ptr<devices::DeviceEvents> events = nullptr);
    DeviceWatch(Handler handler, devices::EarlierDevices earlier);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    bool IsWatching() const { return events_ != nullptr; }
    std::error_code Reason() const { return reason_; }
    bool WatchPath(const std::string& path);
    void ForgetPath(const std::string& path);

private:
    void Notify();
    void TakeEvents();

    Handler handler_;
    std::unique_ptr<devices::DeviceEvents> events_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::error_code reason_;
};

} // namespace zarvo::qt
