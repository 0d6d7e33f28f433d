/*
 * Builds the device list from two separate queries, the sources first and then the server's
 * defaults, and joins them by source name. Losing the first empties the list; losing the second
 * only costs the default flag.
 */
#include "capture/pulse/PulseInputDevices.h"

#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"

namespace ruzovired {

PulseInputDevices::PulseInputDevices(std::optional<std::string> serverAddress)
    : connection_("input-devices", std::move(serverAddress)) {}

std::vector<InputDevice> PulseInputDevices::inputDevices() {
    std::vector<pulse::SourceEntry> sources;
    try {
        sources = pulse::sources(connection_);
    } catch (const CaptureCoreError&) {
        return {};
    }
    std::string defaultSource;
    try {
        defaultSource = pulse::serverDefaults(connection_).defaultSourceName;
    } catch (const CaptureCoreError&) {
        // No device is flagged as the default.
    }
    std::vector<InputDevice> devices;
    for (const auto& source : sources) {
        if (source.isMonitor() || source.name.empty()) {
            continue;
        }
        // A source without a description shows its name, which the check above has found to be
        // non-empty.
        devices.push_back(InputDevice{
            source.index, source.name, source.description.empty() ? source.name : source.description,
            !defaultSource.empty() && source.name == defaultSource, !source.isHardware});
    }
    return devices;
}

}  // namespace ruzovired
