/*
 * Works out the position menu's choices and the wording of the General pane's rows from the values
 * passed in, keeping no state between calls. The calendar wording has two steps: one overload
 * reads the state and counts, the other puts the two numbers into the sentence.
 */
#include "settings/panes/GeneralPaneText.h"

#include <algorithm>

#include "menubar/RecordNowHotKey.h"
#include "settings/RuzoviredSettings.h"
#include "settings/calendars/VisibleCalendarsState.h"

namespace ruzovired {

std::vector<HaloPosition> GeneralPaneText::positionChoices(
    const RuzoviredSettings& settings, const std::optional<std::string>& currentDisplayID) {
    std::vector<HaloPosition> choices(kHaloPositionPresets.begin(), kHaloPositionPresets.end());
    const bool anchoredHere =
        currentDisplayID.has_value() && settings.haloAnchors.count(*currentDisplayID) > 0;
    // With a preset chosen, the fourth entry appears only if this display has an anchor: an anchor
    // stored for another display still gives three. The second test keeps the chosen position in
    // the list even where this display has no anchor or no key, so the menu can mark it.
    if (anchoredHere || settings.haloPosition == HaloPosition::custom) {
        choices.push_back(HaloPosition::custom);
    }
    return choices;
}

std::string GeneralPaneText::positionTitle(HaloPosition position) {
    switch (position) {
        case HaloPosition::topCentre:
            return "Top centre";
        case HaloPosition::topLeft:
            return "Top left";
        case HaloPosition::topRight:
            return "Top right";
        case HaloPosition::custom:
            return "Custom (where you left it)";
    }
    return {};
}

std::string GeneralPaneText::calendarsDetail(const VisibleCalendarsState& state) {
    switch (state.kind) {
        case VisibleCalendarsState::Kind::loading:
        case VisibleCalendarsState::Kind::failed:
            return "Google Workspace";
        case VisibleCalendarsState::Kind::notConnected:
            return "Google Calendar isn\u2019t connected";
        case VisibleCalendarsState::Kind::list:
            // Only a loaded list goes on to the count; the other states have returned without
            // reading the calendars.
            break;
    }
    // Busy-only calendars lend only their busy times, so they do not count as on.
    const auto shown =
        std::count_if(state.calendars.begin(), state.calendars.end(),
                      [](const VisibleCalendar& calendar) { return calendar.visible && !calendar.busyOnly; });
    // Busy-only calendars are left out of the first number but stay in the total. Of five
    // calendars with three visible, one of them busy-only, the text says "2 of 5 calendars on".
    return calendarsDetail(static_cast<int>(shown), static_cast<int>(state.calendars.size()));
}

std::string GeneralPaneText::calendarsDetail(int shown, int total) {
    return "Google Workspace \u00b7 " + std::to_string(shown) + " of " + std::to_string(total) +
           " calendars on";
}

// The chord is taken from RecordNowHotKey, the same constant the pane's key hint shows, so the
// sentence and the hint cannot name different keys.
std::string GeneralPaneText::recordNowDetail(bool chordAvailable) {
    if (chordAvailable) {
        return "Starts an unplanned recording from anywhere.";
    }
    // The status menu's own note under its row says the same of the chord.
    return "Starts an unplanned recording from Orvik\u2019s menu; " + std::string(RecordNowHotKey::chord) +
           " works only while the menu is open.";
}

}  // namespace ruzovired
