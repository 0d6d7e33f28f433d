/*
 * Checks the wording and the choices of GeneralPaneText directly, on settings and calendar states
 * built in place, with no pane, store or file involved. Each test walks a table of inputs and
 * expected results, and most tables carry a case name that a failure prints. GeneralPaneTest
 * covers the same rules as they appear in the widgets.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings/SettingsPaneTesting.h"
#include "settings/RuzoviredSettings.h"
#include "settings/calendars/VisibleCalendarsState.h"
#include "settings/panes/GeneralPaneText.h"

namespace ruzovired {
namespace {

// The vectors are compared element by element, so the order here is the expected menu order too.
const std::vector<HaloPosition> kGeneralPresetsOnly = {HaloPosition::topCentre, HaloPosition::topLeft,
                                                       HaloPosition::topRight};
// The custom place comes last, after the presets.
const std::vector<HaloPosition> kGeneralWithCustom = {HaloPosition::topCentre, HaloPosition::topLeft,
                                                      HaloPosition::topRight, HaloPosition::custom};

// The custom place is offered when it is the stored position, or when the anchors contain the
// current display's key. An anchor for display-a therefore adds it on display-a but not on
// display-b. With no display key, only a stored custom position adds it.
TEST(GeneralPaneText, thePositionMenuOffersTheUsersOwnPlaceOnlyWhereOneIsKnown) {
    struct Case {
        const char* name;
        HaloPosition stored;
        std::map<std::string, HaloAnchor> anchors;
        std::optional<std::string> display;
        std::vector<HaloPosition> expected;
    };
    const std::map<std::string, HaloAnchor> anchoredOnA = {{"display-a", HaloAnchor{0.3, 0.1}}};
    const std::vector<Case> cases{
        {"no display key, a preset stored", HaloPosition::topLeft, anchoredOnA, std::nullopt,
         kGeneralPresetsOnly},
        {"no display key, custom stored", HaloPosition::custom, {}, std::nullopt, kGeneralWithCustom},
        {"an anchor for the current display", HaloPosition::topCentre, anchoredOnA, "display-a",
         kGeneralWithCustom},
        {"an anchor for another display only", HaloPosition::topRight, anchoredOnA, "display-b",
         kGeneralPresetsOnly},
        {"no anchors at all", HaloPosition::topCentre, {}, "display-a", kGeneralPresetsOnly},
        {"custom stored without anchors", HaloPosition::custom, {}, "display-a", kGeneralWithCustom},
    };
    for (const auto& c : cases) {
        // Fresh settings for each case, so that no position or anchors carry over from the one
        // before.
        RuzoviredSettings settings;
        settings.haloPosition = c.stored;
        settings.haloAnchors = c.anchors;
        EXPECT_EQ(GeneralPaneText::positionChoices(settings, c.display), c.expected) << c.name;
    }
}

// GeneralPaneTest picks menu entries by these same titles, so a change of wording has to be made
// there as well.
TEST(GeneralPaneText, positionsHaveTheirMenuTitles) {
    const std::vector<std::pair<HaloPosition, std::string>> titles{
        {HaloPosition::topCentre, "Top centre"},
        {HaloPosition::topLeft, "Top left"},
        {HaloPosition::topRight, "Top right"},
        {HaloPosition::custom, "Custom (where you left it)"},
    };
    for (const auto& [position, title] : titles) {
        EXPECT_EQ(GeneralPaneText::positionTitle(position), title);
    }
}

// A calendar counts as on when it is visible and not busy-only, while the total counts the whole
// list. One full, one busy-only and one hidden calendar give 1 of 3. Loading and failed states
// show the bare workspace name, but a list that is empty reads 0 of 0, which keeps "no calendars"
// apart from "not known".
TEST(GeneralPaneText, theCalendarDetailCountsOnlyCalendarsFullyOn) {
    struct Case {
        const char* name;
        VisibleCalendarsState state;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"loading", {VisibleCalendarsState::Kind::loading}, "Google Workspace"},
        {"failed", {VisibleCalendarsState::Kind::failed}, "Google Workspace"},
        {"not connected",
         {VisibleCalendarsState::Kind::notConnected},
         "Google Calendar isn\u2019t connected"},
        {"an empty list", VisibleCalendarsState::listOf({}), "Google Workspace \u00b7 0 of 0 calendars on"},
        {"visible, visible busy-only, hidden",
         VisibleCalendarsState::listOf({testing::settingsCalendar("a", true, false),
                                        testing::settingsCalendar("b", true, true),
                                        testing::settingsCalendar("c", false, false)}),
         "Google Workspace \u00b7 1 of 3 calendars on"},
        {"a hidden busy-only calendar",
         VisibleCalendarsState::listOf({testing::settingsCalendar("a", false, true)}),
         "Google Workspace \u00b7 0 of 1 calendars on"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeneralPaneText::calendarsDetail(c.state), c.expected) << c.name;
    }
    // The overload that takes the two numbers directly, the calendars that are on first and the
    // total second.
    EXPECT_EQ(GeneralPaneText::calendarsDetail(12, 40), "Google Workspace \u00b7 12 of 40 calendars on");
}

}  // namespace
}  // namespace ruzovired
