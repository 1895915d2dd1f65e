#include "zarvo/devices/device_identity.h"

#include <algorithm>
#include <filesystem>

namespace zarvo::devices {
namespace {

namespace fs = std::filesystem;

// Where path's symbolic links lead, hop by hop, without needing the end to exist. Linux
// gives up after 40 hops; so does this.
std::string FollowLinks(const std::string& path) {
    fs::path at = fs::path(path).lexically_normal();
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code notALink;
        const fs::path target = fs::read_symlink(at, notALink);
        if (notALink) {
            break;
        }
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    return at.string();
}

bool Holds(const std::vector<std::string>& links, const std::string& path) {
    return std::find(links.begin(), links.end(), path) != links.end();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool Names(const DeviceIdentity& device, const std::string& path) {
    if (path.empty() || device.devnode.empty()) {
        return false;
    }
    const std::string normal = fs::path(path).lexically_normal().string();
    if (normal == device.devnode || Holds(device.byId, normal) || Holds(device.byPath, normal)) {
        return true;
    }
    const std::string end = FollowLinks(normal);
    return end != normal &&
           (end == device.devnode || Holds(device.byId, end) || Holds(device.byPath, end));
}

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t startA = i, startB = j;
            while (i < a.size() && IsDigit(a[i])) {
                ++i;
            }
            while (j < b.size() && IsDigit(b[j])) {
                ++j;
            }
            std::string_view numberA = a.substr(startA, i - startA);
            std::string_view numberB = b.substr(startB, j - startB);
            while (numberA.size() > 1 && numberA.front() == '0') {
                numberA.remove_prefix(1);
            }
            while (numberB.size() > 1 && numberB.front() == '0') {
                numberB.remove_prefix(1);
            }
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size();
            }
            if (numberA != numberB) {
                return numberA < numberB;
            }
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

} // namespace zarvo::devices
