/*
 * Finds the preferred input in a given device list. No preference and an unmatched one both give
 * an empty result, so a caller that must tell them apart checks preferredUID itself.
 */
#include "capture/InputDevice.h"

#include <algorithm>

namespace ruzovired {

std::optional<InputDevice> InputDevice::resolve(const std::optional<std::string>& preferredUID,
                                                const std::vector<InputDevice>& among) {
    if (!preferredUID) {
        return std::nullopt;
    }
    const auto found = std::find_if(among.begin(), among.end(),
                                    [&](const InputDevice& device) { return device.uid == *preferredUID; });
    if (found == among.end()) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace ruzovired
