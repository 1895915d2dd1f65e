// The system's device events: a udev monitor and an inotify watch behind one epoll
// descriptor, so a caller waits on one file descriptor whatever it watches.
#include "zarvo/devices/device_events.h"

#include "udev_handles.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace zarvo::devices {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPathAppears = IN_CREATE | IN_MOVED_TO;
constexpr std::uint32_t kPathGoes = IN_DELETE | IN_MOVED_FROM;

std::error_code LastError() {
    return {errno != 0 ? errno : ENOMEM, std::generic_category()};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// udev's own events once its rules have run, where it runs; the kernel's where it does not
// (libudev looks for the same socket to tell).
const char* EventSource() {
    return ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
}

class SystemDeviceEvents final : public DeviceEvents {
public:
    SystemDeviceEvents(UdevPtr context, UdevMonitorPtr monitor, int inotifyFd, int epollFd,
                       const usb::VendorFilter& filter, EarlierDevices earlier)
        : context_(std::move(context)), monitor_(std::move(monitor)), inotify_(inotifyFd),
          epoll_(epollFd), filter_(filter) {
        if (earlier == EarlierDevices::NotListed) {
            return;
        }
        for (DeviceIdentity& device : ListWith(context_.get(), filter_).devices) {
            known_[device.syspath] = std::move(device);
        }
    }

    int Fd() const override { return epoll_.Get(); }

    std::vector<DeviceEvent> Take() override {
        std::vector<DeviceEvent> events;
        while (UdevDevicePtr device{udev_monitor_receive_device(monitor_.get())}) {
            TakeDevice(device.get(), events);
        }
        TakePaths(events);
        return events;
    }

    bool WatchPath(const std::string& path, std::error_code& reason) override {
        const fs::path normal = fs::absolute(path).lexically_normal();
        const std::string folder = normal.parent_path().string();
        const int watch = inotify_add_watch(inotify_.Get(), folder.c_str(),
                                            kPathAppears | kPathGoes | IN_ONLYDIR);
        if (watch < 0) {
            reason = LastError();
            return false;
        }
        folders_[watch] = folder;
        paths_.insert(normal.string());
        reason.clear();
        return true;
    }

    void ForgetPath(const std::string& path) override {
        const fs::path normal = fs::absolute(path).lexically_normal();
        paths_.erase(normal.string());
        const std::string folder = normal.parent_path().string();
        for (const std::string& other : paths_) {
            if (fs::path(other).parent_path() == folder) {
                return; // the folder's watch serves another path
            }
        }
        for (auto it = folders_.begin(); it != folders_.end(); ++it) {
            if (it->second == folder) {
                inotify_rm_watch(inotify_.Get(), it->first);
                folders_.erase(it);
                return;
            }
        }
    }

private:
    void TakeDevice(udev_device* device, std::vector<DeviceEvent>& events) {
        const std::string action =
            udev_device_get_action(device) ? udev_device_get_action(device) : "";
        const std::string syspath = udev_device_get_syspath(device);
        if (action == "add") {
            if (auto identity = IdentityOf(device, filter_, true)) {
                known_[syspath] = *identity;
                events.push_back({DeviceChange::Added, std::move(*identity)});
            }
        } else if (action == "remove") {
            std::optional<DeviceIdentity> identity = IdentityOf(device, filter_, false);
            if (auto it = known_.find(syspath); it != known_.end()) {
                identity = std::move(it->second); // what it had while it was there
                identity->access = {};
                known_.erase(it);
            }
            if (identity) {
                events.push_back({DeviceChange::Removed, std::move(*identity)});
            }
        }
    }

    void TakePaths(std::vector<DeviceEvent>& events) {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t got = ::read(inotify_.Get(), buffer, sizeof buffer);
            if (got <= 0) {
                return; // EAGAIN: nothing more
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                TakePath(*event, events);
            }
        }
    }

    void TakePath(const inotify_event& event, std::vector<DeviceEvent>& events) {
        const auto folder = folders_.find(event.wd);
        if (folder == folders_.end()) {
            return;
        }
        if ((event.mask & IN_IGNORED) != 0) {
            folders_.erase(folder); // the folder itself went
            return;
        }
        if (event.len == 0) {
            return;
        }
        const std::string path = folder->second + "/" + event.name;
        if (paths_.count(path) == 0) {
            return;
        }
        DeviceEvent change;
        change.change =
            (event.mask & kPathAppears) != 0 ? DeviceChange::Added : DeviceChange::Removed;
        change.device.kind = DeviceKind::WatchedPath;
        change.device.devnode = path;
        if (change.change == DeviceChange::Added) {
            change.device.access = AccessOf(path);
        }
        events.push_back(std::move(change));
    }

    UdevPtr context_;
    UdevMonitorPtr monitor_;
    FileDescriptor inotify_;
    FileDescriptor epoll_;
    usb::VendorFilter filter_;
    std::map<std::string, DeviceIdentity> known_; // by sysfs path
    std::map<int, std::string> folders_;          // inotify watch -> folder
    std::set<std::string> paths_;
};

bool AddToEpoll(int epollFd, int fd) {
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.fd = fd;
    return epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &interest) == 0;
}

} // namespace

std::unique_ptr<DeviceEvents> OpenDeviceEvents(std::error_code& reason,
                                               const usb::VendorFilter& filter,
                                               EarlierDevices earlier, EventDevices which) {
    errno = 0;
    UdevPtr context(udev_new());
    if (context == nullptr) {
        reason = LastError();
        return nullptr;
    }
    UdevMonitorPtr monitor(udev_monitor_new_from_netlink(context.get(), EventSource()));
    if (monitor == nullptr) {
        reason = LastError();
        return nullptr;
    }
    // The kernel filters the events: one that matches none never wakes the caller.
    udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usb", "usb_device");
    if (which == EventDevices::All) {
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr);
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usbmisc", nullptr);
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "lp", nullptr);
    }
    if (const int failed = udev_monitor_enable_receiving(monitor.get()); failed < 0) {
        reason = {-failed, std::generic_category()};
        return nullptr;
    }
    const int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) {
        reason = LastError();
        return nullptr;
    }
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) {
        reason = LastError();
        ::close(inotifyFd);
        return nullptr;
    }
    if (!AddToEpoll(epollFd, udev_monitor_get_fd(monitor.get())) ||
        !AddToEpoll(epollFd, inotifyFd)) {
        reason = LastError();
        ::close(inotifyFd);
        ::close(epollFd);
        return nullptr;
    }
    reason.clear();
    return std::make_unique<SystemDeviceEvents>(std::move(context), std::move(monitor), inotifyFd,
                                                epollFd, filter, earlier);
}

} // namespace zarvo::devices
