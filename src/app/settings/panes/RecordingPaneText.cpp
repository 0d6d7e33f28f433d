/*
 * Turns recording settings and a device list into the texts and menu items that a pane shows,
 * without keeping any state. Label and menu start from the same two inputs, the stored device uid
 * and the current devices. The label names the device in effect, falling back to the default,
 * while the menu marks the stored choice itself.
 */
#include "settings/panes/RecordingPaneText.h"

#include <algorithm>

namespace ruzovired {
namespace {

// Points into the caller's vector, so the result is valid while that vector lives unchanged. It is
// null if no device is flagged as default; of several, the first wins.
const InputDevice* recordingDefaultDevice(const std::vector<InputDevice>& devices) {
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [](const InputDevice& device) { return device.isDefault; });
    return found == devices.end() ? nullptr : &*found;
}

void appendRecordingSection(std::vector<RecordingPaneText::MicrophoneItem>& items,
                            const std::vector<InputDevice>& devices,
                            const std::optional<std::string>& preferredUID) {
    for (std::size_t index = 0; index < devices.size(); ++index) {
        const InputDevice& device = devices[index];
        // The first device opens the section, so an empty list leaves no stray separator. An empty
        // preference equals no uid and marks nothing here.
        items.push_back({device.name, device.uid, preferredUID == device.uid, index == 0});
    }
}

}  // namespace

std::string RecordingPaneText::policyTitle(MeetingStartPolicy policy) {
    switch (policy) {
        case MeetingStartPolicy::ask:
            return "Ask me two minutes before";
        case MeetingStartPolicy::never:
            return "Don't record";
    }
    // Reached for a value outside the enumerators, which yields an empty title.
    return {};
}

RecordingPaneText::MicrophoneMenu RecordingPaneText::microphoneMenu(const std::vector<InputDevice>& devices) {
    MicrophoneMenu menu;
    for (const InputDevice& device : devices) {
        (device.isVirtual ? menu.virtualDevices : menu.real).push_back(device);
    }
    return menu;
}

std::optional<std::string> RecordingPaneText::microphoneValue(const std::optional<std::string>& preferredUID,
                                                              const std::vector<InputDevice>& devices) {
    const InputDevice* fallback = recordingDefaultDevice(devices);
    if (!preferredUID) {
        // With nothing stored, the default's name follows the automatic text after a middle dot;
        // without a default the text stands alone.
        return fallback ? std::string(kAutomatic) + " \u00b7 " + fallback->name : std::string(kAutomatic);
    }
    if (const auto chosen = InputDevice::resolve(preferredUID, devices)) {
        return chosen->name;
    }
    // The recorder falls back to the default without saying so; the label names what it will use.
    if (fallback) {
        return fallback->name;
    }
    // A device is stored but does not resolve, and there is no default to name; microphoneLabel
    // turns this into the automatic text.
    return std::nullopt;
}

std::string RecordingPaneText::microphoneLabel(const std::optional<std::string>& preferredUID,
                                               const std::vector<InputDevice>& devices) {
    return microphoneValue(preferredUID, devices).value_or(kAutomatic);
}

std::vector<RecordingPaneText::MicrophoneItem> RecordingPaneText::microphoneItems(
    const std::optional<std::string>& preferredUID, const std::vector<InputDevice>& devices) {
    // The automatic item carries no uid, so picking it clears the stored choice. Real A and B with
    // virtual C give automatic, A, B, C, with sections starting at A and C. A stored uid missing
    // from the list leaves no item marked.
    std::vector<MicrophoneItem> items{{kAutomaticItemTitle, std::nullopt, !preferredUID.has_value(), false}};
    const MicrophoneMenu menu = microphoneMenu(devices);
    appendRecordingSection(items, menu.real, preferredUID);
    appendRecordingSection(items, menu.virtualDevices, preferredUID);
    return items;
}

}  // namespace ruzovired
