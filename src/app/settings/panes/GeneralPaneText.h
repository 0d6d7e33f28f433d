#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/HaloPosition.h"

namespace ruzovired {

struct RuzoviredSettings;
struct VisibleCalendarsState;

// What the General pane offers and says, worked out from plain values. Pure; any thread.
struct GeneralPaneText {
    // The label of the position row and the spoken name of its menu.
    static constexpr const char* kPositionTitle = "Position";

    // The three presets in order, then the place the user left the Halo when the current display
    // has one stored or that place is already the chosen position.
    static std::vector<HaloPosition> positionChoices(const RuzoviredSettings& settings,
                                                     const std::optional<std::string>& currentDisplayID);
    static std::string positionTitle(HaloPosition position);

    // The detail of the calendar row: the workspace while loading or after a failure, the missing
    // connection, or how many of the loaded calendars are fully on.
    static std::string calendarsDetail(const VisibleCalendarsState& state);
    static std::string calendarsDetail(int shown, int total);

    // The record-now row's detail: where the chord works, which is only inside the status menu when
    // the session passes no global key.
    static std::string recordNowDetail(bool chordAvailable);
};

}  // namespace ruzovired
