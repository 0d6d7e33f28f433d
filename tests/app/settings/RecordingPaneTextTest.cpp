/*
 * Table-driven checks of the microphone and meeting-policy texts that RecordingPaneText derives
 * from a stored device uid and a list of input devices. The same three devices feed the tables, so
 * one table's rows can be compared with another's. The calls are static and keep no state between
 * cases. Together the tables fix one rule: a stored uid counts only while a device with that uid
 * is in the list, and otherwise the text falls back to the default device or to "Automatic".
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/panes/RecordingPaneText.h"

namespace ruzovired {
namespace {

// The first field is 0 for all of these devices, so only uid, name and the two flags tell them
// apart in a comparison.
InputDevice recordingDevice(const char* uid, const char* name, bool isDefault = false,
                            bool isVirtual = false) {
    return InputDevice{0, uid, name, isDefault, isVirtual};
}

const InputDevice kRecordingA = recordingDevice("alsa.a", "Desk mic");
// The one virtual device. Below, kRecordingC is the one marked as default, so leaving it out of a
// list gives the "no default" cases.
const InputDevice kRecordingB = recordingDevice("null.b", "Loopback", false, true);
const InputDevice kRecordingC = recordingDevice("usb.c", "Headset", true);

TEST(RecordingPaneText, theMenuSplitsRealAndVirtualDevicesKeepingTheirOrder) {
    struct Case {
        const char* name;
        std::vector<InputDevice> devices;
        std::vector<InputDevice> real;
        std::vector<InputDevice> virtualDevices;
    };
    // The real group keeps input order: A, B, C gives A, C, and C, A stays C, A, so being the
    // default does not move a device to the front.
    const std::vector<Case> cases{
        {"none", {}, {}, {}},
        {"real A, virtual B, real C",
         {kRecordingA, kRecordingB, kRecordingC},
         {kRecordingA, kRecordingC},
         {kRecordingB}},
        {"only virtual", {kRecordingB}, {}, {kRecordingB}},
        {"the default is listed like any other", {kRecordingC, kRecordingA}, {kRecordingC, kRecordingA}, {}},
    };
    for (const auto& c : cases) {
        const auto menu = RecordingPaneText::microphoneMenu(c.devices);
        EXPECT_EQ(menu.real, c.real) << c.name;
        EXPECT_EQ(menu.virtualDevices, c.virtualDevices) << c.name;
    }
}

TEST(RecordingPaneText, theControlNamesWhatTheRecorderWillUse) {
    struct Case {
        const char* name;
        std::optional<std::string> preferred;
        std::vector<InputDevice> devices;
        std::optional<std::string> value;
        std::string label;
    };
    // Value and label differ in one case only: a stale uid with no default has no value, yet the
    // label still reads "Automatic". A stale uid with a default shows the plain name "Headset",
    // while no preference at all shows it behind the "Automatic" prefix.
    const std::vector<Case> cases{
        {"no preference, a default",
         std::nullopt,
         {kRecordingA, kRecordingC},
         "Automatic \u00b7 Headset",
         "Automatic \u00b7 Headset"},
        {"no preference, no default", std::nullopt, {kRecordingA}, "Automatic", "Automatic"},
        {"no preference, no devices", std::nullopt, {}, "Automatic", "Automatic"},
        {"the preferred device is there", "alsa.a", {kRecordingA, kRecordingC}, "Desk mic", "Desk mic"},
        {"a stale uid with a default", "usb.gone", {kRecordingA, kRecordingC}, "Headset", "Headset"},
        {"a stale uid without a default", "usb.gone", {kRecordingA}, std::nullopt, "Automatic"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingPaneText::microphoneValue(c.preferred, c.devices), c.value) << c.name;
        EXPECT_EQ(RecordingPaneText::microphoneLabel(c.preferred, c.devices), c.label) << c.name;
    }
}

// Rows come as automatic, then real devices, then virtual ones. The third field marks the choice,
// and the last is true on the first row of each device group: "Desk mic" and "Loopback", but not
// "Headset". A stale uid leaves even the automatic row unmarked, because a preference is still
// stored.
TEST(RecordingPaneText, theMenuMarksOnlyTheStoredChoice) {
    using Item = RecordingPaneText::MicrophoneItem;
    const Item automatic{"Automatic (follows your computer)", std::nullopt, true, false};
    const Item automaticUnmarked{"Automatic (follows your computer)", std::nullopt, false, false};
    struct Case {
        const char* name;
        std::optional<std::string> preferred;
        std::vector<InputDevice> devices;
        std::vector<Item> expected;
    };
    const std::vector<Case> cases{
        {"no devices, no preference", std::nullopt, {}, {automatic}},
        {"real A, virtual B, real C, with C chosen",
         "usb.c",
         {kRecordingA, kRecordingB, kRecordingC},
         {automaticUnmarked,
          {"Desk mic", "alsa.a", false, true},
          {"Headset", "usb.c", true, false},
          {"Loopback", "null.b", false, true}}},
        {"only virtual devices",
         std::nullopt,
         {kRecordingB},
         {automatic, {"Loopback", "null.b", false, true}}},
        {"a stale choice marks nothing",
         "usb.gone",
         {kRecordingA},
         {automaticUnmarked, {"Desk mic", "alsa.a", false, true}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingPaneText::microphoneItems(c.preferred, c.devices), c.expected) << c.name;
    }
}

TEST(RecordingPaneText, startPoliciesHaveTheirTitles) {
    EXPECT_EQ(RecordingPaneText::policyTitle(MeetingStartPolicy::ask), "Ask me two minutes before");
    EXPECT_EQ(RecordingPaneText::policyTitle(MeetingStartPolicy::never), "Don't record");
}

}  // namespace
}  // namespace ruzovired
