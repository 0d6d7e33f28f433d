/*
 * Checks what the Meetings pane of the Settings window gets from its host. The fixture adds a
 * library factory, a feed monitor and a calendars model to the basic dependencies; the tests
 * present the pane, change those sources and read the inputs that reach the list. One test leaves
 * the sources out to see what the pane falls back on.
 */
#include <gtest/gtest.h>

#include "app/settings/SettingsHostFixture.h"
#include "library/meetings/MeetingsListView.h"
#include "library/model/LibraryWindowModel.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "library/window/LibraryWindow.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

// A host whose Meetings pane lists from a counting library factory, a feed monitor and a fixed
// calendars model.
class SettingsMeetingsPaneTest : public testing::SettingsHostFixture {
  protected:
    // The factory and the feed refer to the fixture itself, so a host made from these dependencies
    // must not outlive it. A host local to the test body meets this.
    SettingsWindowHost::Dependencies meetingsDependencies() {
        SettingsWindowHost::Dependencies deps = dependencies();
        deps.makeLibrary = [this] {
            ++librariesMade;
            return std::make_unique<LibraryWindowModel>(LibraryWindowModel::Dependencies{});
        };
        deps.meetingsFeed = &feed;
        deps.makeVisibleCalendars = [] {
            return std::make_unique<VisibleCalendarsModel>(VisibleCalendarsState{}, std::nullopt);
        };
        return deps;
    }

    // Needs a window, so a pane must have been presented first. The result is null if the pane is
    // of another class.
    static LibraryWindow* meetingsPane(const SettingsWindowHost& host) {
        return dynamic_cast<LibraryWindow*>(host.window()->split().paneView(SettingsPane::meetings));
    }

    MeetingsFeedMonitor feed;
    int librariesMade = 0;
};

TEST_F(SettingsMeetingsPaneTest, theMeetingsPaneListsWithTheFeedAndTheCalendarsOfTheHost) {
    SettingsWindowHost host(meetingsDependencies());
    host.presentPane(SettingsPane::meetings);
    LibraryWindow* pane = meetingsPane(host);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->style(), LibraryWindow::Style::meetingsList);
    MeetingsListView* list = pane->meetingsListView();
    ASSERT_NE(list, nullptr);

    // The feed changes after the pane is already showing, so the list has to follow it and not
    // just copy it once.
    feed.setState({.everPolled = true, .isOffline = true});
    EXPECT_EQ(list->inputs().feed, feed.state());

    ASSERT_NE(host.visibleCalendars(), nullptr);
    host.visibleCalendars()->setState(VisibleCalendarsState::listOf(
        {{.id = "a", .name = "Work", .visible = true}, {.id = "b", .name = "Home", .visible = false}}));
    // Of the two calendars only "a" is visible, so one entry remains and "b" is left out.
    ASSERT_EQ(list->inputs().turnedOnCalendars.size(), 1u);
    EXPECT_EQ(list->inputs().turnedOnCalendars[0].id, "a");
}

TEST_F(SettingsMeetingsPaneTest, theLibraryModelsAreMadeOnceForTheLifeOfTheWindow) {
    SettingsWindowHost host(meetingsDependencies());
    host.presentPane(SettingsPane::meetings);
    // Closing must not discard the models: a window built anew would raise the count from 2 to 4.
    host.window()->close();
    host.presentPane(SettingsPane::general);
    host.presentPane(SettingsPane::meetings);

    // One for the Meetings list and one for the Storage pane, both when the window was built.
    EXPECT_EQ(librariesMade, 2);
    EXPECT_EQ(host.window()->split().pane(), SettingsPane::meetings);
}

TEST_F(SettingsMeetingsPaneTest, withoutSourcesTheMeetingsPaneShowsAnEmptyAnsweringList) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::meetings);

    LibraryWindow* pane = meetingsPane(host);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->model().hasLibrary());
    EXPECT_TRUE(pane->model().snapshot().rows.empty());
    EXPECT_EQ(host.visibleCalendars(), nullptr);
    // With no feed given, the list is told that a poll has happened and that the server is
    // reachable, so it appears neither waiting nor offline.
    EXPECT_EQ(pane->meetingsListView()->inputs().feed,
              (MeetingsFeedState{.everPolled = true, .isOffline = false}));
}

}  // namespace
}  // namespace ruzovired
