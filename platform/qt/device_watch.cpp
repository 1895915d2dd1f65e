/*
 * Brings device events into the Qt event loop. The source is the one handed in or the system's;
 * its descriptor sits behind a socket notifier, and each activation passes what Take gives to the
 * handler. Without a source there is no notifier and path requests do nothing.
 */
#include "zarvo/qt/device_watch.h"

namespace zarvo::qt {

DeviceWatch::DeviceWatch(Handler handler, std::unique_ptr<devices::DeviceEvents> events)
    : handler_(std::move(handler)), events_(std::move(events)) {
    if (events_ == nullptr) {
        events_ = devices::OpenDeviceEvents(reason_);
    }
    Notify();
}

DeviceWatch::DeviceWatch(Handler handler, devices::EarlierDevices earlier)
    : handler_(std::move(handler)) {
    events_ = devices::OpenDeviceEvents(reason_, usb::VendorFilterFromEnvironment(), earlier);
    Notify();
}

void DeviceWatch::Notify() {
    if (events_ == nullptr) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(events_->Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { TakeEvents(); });
}

// notifier_ is declared after events_ and so destroyed first, before the source whose descriptor
// it watches.
DeviceWatch::~DeviceWatch() = default;

bool DeviceWatch::WatchPath(const std::string& path) {
    return events_ != nullptr && events_->WatchPath(path, reason_);
}

void DeviceWatch::ForgetPath(const std::string& path) {
    if (events_ != nullptr) {
        events_->ForgetPath(path);
    }
}

void DeviceWatch::TakeEvents() {
    for (const devices::DeviceEvent& event : events_->Take()) {
        handler_(event);
    }
}

} // namespace zarvo::qt
