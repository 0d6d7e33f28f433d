#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/InputDevice.h"
#include "settings/MeetingStartPolicy.h"

namespace ruzovired {

// What the Recording pane offers and says, worked out from plain values. Pure; any thread.
struct RecordingPaneText {
    // The devices of the microphone menu, each list in the order given.
    struct MicrophoneMenu {
        std::vector<InputDevice> real;
        std::vector<InputDevice> virtualDevices;

        bool operator==(const MicrophoneMenu&) const = default;
    };

    // One entry of the microphone menu; no uid is the automatic choice.
    struct MicrophoneItem {
        std::string title;
        std::optional<std::string> uid;
        bool marked = false;
        // A divider stands above it.
        bool startsSection = false;

        bool operator==(const MicrophoneItem&) const = default;
    };

    // Each is a row's label and the spoken name of that row's menu.
    static constexpr const char* kStartPolicyTitle = "When a meeting starts";
    static constexpr const char* kMicrophoneTitle = "Microphone";
    static constexpr const char* kAutomaticItemTitle = "Automatic (follows your computer)";
    static constexpr const char* kAutomatic = "Automatic";

    static std::string policyTitle(MeetingStartPolicy policy);

    // One pass: virtual devices to the second list, every other device (the default too) to the first.
    static MicrophoneMenu microphoneMenu(const std::vector<InputDevice>& devices);
    // The chosen device's name; with no choice "Automatic · " and the default's name, or
    // "Automatic" without a default; with a choice that is gone the default's bare name, or nothing.
    static std::optional<std::string> microphoneValue(const std::optional<std::string>& preferredUID,
                                                      const std::vector<InputDevice>& devices);
    // What the control shows: the value, else "Automatic".
    static std::string microphoneLabel(const std::optional<std::string>& preferredUID,
                                       const std::vector<InputDevice>& devices);
    // The automatic item, then the real devices, then the virtual ones, each section after a
    // divider; only the stored choice is marked.
    static std::vector<MicrophoneItem> microphoneItems(const std::optional<std::string>& preferredUID,
                                                       const std::vector<InputDevice>& devices);
};

}  // namespace ruzovired
