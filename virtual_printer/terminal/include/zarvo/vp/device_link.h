// device_link.h - a symlink that names the printer's device for as long as it is plugged in,
// as udev's by-id names do: a program given the link finds the device after an unplug and a
// plug, whatever name the new pseudo-terminal has.
//
//   DeviceLink(path)   nothing is made yet; an empty path makes no link at all
//   Point(target)      points the link at target: made at a temporary name beside path and
//                      renamed over it, so a program opening path meets the old device or the
//                      new one, never no link. Refused when path exists and is no symlink (a
//                      file of the user's is never replaced). Returns what went wrong, or an
//                      empty text.
//   Remove()           takes the link away while it still points where Point left it
//   Path()             the link's path, as given
// The link goes with the object.
#pragma once

#include <string>

namespace zarvo::vp {

class DeviceLink {
public:
    explicit DeviceLink(std::string path) : path_(std::move(path)) {}
    ~DeviceLink() { Remove(); }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    [[nodiscard]] std::string Point(const std::string& target);
    void Remove();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string target_; // empty: no link of ours stands at path_
};

} // namespace zarvo::vp
