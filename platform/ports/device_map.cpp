#include "device_map.h"

#include <cstdlib>

namespace zarvo::ports {

std::string DevicePathForPort(std::string_view portName) {
    if (portName.ends_with(':')) {
        portName.remove_suffix(1);
    }
    if (portName.size() != 4 || portName[3] < '1' || portName[3] > '9') {
        return {};
    }
    const std::string_view kind = portName.substr(0, 3);
    const char* defaultStem = nullptr;
    if (kind == "COM") {
        defaultStem = "/dev/ttyS";
    } else if (kind == "LPT") {
        defaultStem = "/dev/lp";
    } else {
        return {};
    }
    const std::string variable = "ZARVO_" + std::string(portName);
    if (const char* chosen = std::getenv(variable.c_str()); chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    return defaultStem + std::to_string(portName[3] - '1');
}

} // namespace zarvo::ports
