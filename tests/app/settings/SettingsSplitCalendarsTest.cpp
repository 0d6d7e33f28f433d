// The Settings window with a visible-calendars model: the card sits on the Meetings pane only, and
// the model loads whenever the Meetings or General pane becomes the one shown.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QListWidget>

#include "calendars/doubles/ScriptedCalendarSelections.h"
#include "chrome/OrvikGlassBackdrop.h"
#include "common/EventLoopWait.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/window/SettingsSplitWindow.h"
#include "support/BlockingWork.h"

namespace ruzovired {
namespace {

class SettingsSplitCalendarsTest : public ::testing::Test {
  protected:
    SettingsSplitCalendarsTest() {
        server->setCalendars(
            {CalendarSelection{.id = "a", .name = "Work", .selected = true, .selectable = true}});
        split.resize(760, 640);
    }
    // Gives the number of list calls the server has received since the fixture was built. The
    // count is cumulative, so a test compares running totals rather than calls per step.
    std::size_t lists() const {
        // The order matters: the pool finishes its calls first, for at most 60 seconds, and the
        // events they posted to this thread are delivered next. Counting earlier could miss a load
        // that is still on its way.
        blockingWorkPool(BlockingWork::serviceCalls).waitForDone(60'000);
        testing::drainPostedEvents();
        std::size_t count = 0;
        for (const auto& call : server->calls()) {
            count += call.operation == ScriptedCalendarSelections::Call::Operation::list ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<ScriptedCalendarSelections> server = std::make_shared<ScriptedCalendarSelections>();
    // The function reads the server member at each call, so server is declared before the model.
    VisibleCalendarsModel model{[this]() -> std::shared_ptr<const CalendarSelecting> { return server; }};
    // Declared after the model, so it is destroyed first and the model pointer given to
    // setVisibleCalendars stays valid for the window's whole life.
    SettingsSplitWindow split;
    int integrationsOpened = 0;
};

TEST_F(SettingsSplitCalendarsTest, TheCardShowsOnTheMeetingsPaneOnlyInsetFromTheDetail) {
    EXPECT_EQ(split.visibleCalendarsCard(), nullptr) << "no model, no card";
    split.setVisibleCalendars(&model, true, [this] { ++integrationsOpened; });
    split.showPane(SettingsPane::meetings);
    split.show();
    VisibleCalendarsCard* card = split.visibleCalendarsCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->expanded()) << "the window's initial fold";
    // Mapped into the backdrop's coordinates, the card's left edge gives the left inset directly.
    // The right inset is the backdrop's width less the card's right edge, and both have to be 28.
    const QPoint origin = card->mapTo(&split.detailBackdrop(), QPoint(0, 0));
    EXPECT_EQ(origin.x(), 28);
    EXPECT_EQ(split.detailBackdrop().width() - (origin.x() + card->width()), 28);

    split.showPane(SettingsPane::general);
    EXPECT_FALSE(card->isVisible());

    // Puts the card into the state in which its button leads to the integrations callback.
    model.setState(VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected});
    split.showPane(SettingsPane::meetings);
    card->openOrvikButton().click();
    EXPECT_EQ(integrationsOpened, 1);
}

TEST_F(SettingsSplitCalendarsTest, ChoosingMeetingsOrGeneralLoadsTheModelAndOtherPanesNever) {
    split.setVisibleCalendars(&model, false, {});
    split.show();
    // Showing the window is enough for one load, since General is the pane it starts on.
    EXPECT_EQ(lists(), 1u) << "shown on General";
    struct Step {
        SettingsPane pane;
        std::size_t lists;
    };
    // Each number is the total after that step. Choosing Meetings raises it from 1 to 2, choosing
    // it again changes nothing because it is already shown, and coming back to General from
    // Account makes it 3.
    const Step steps[] = {
        {SettingsPane::storage, 1},        {SettingsPane::meetings, 2},   {SettingsPane::meetings, 2},
        {SettingsPane::softwareUpdate, 2}, {SettingsPane::account, 2},    {SettingsPane::general, 3},
        {SettingsPane::notifications, 3},  {SettingsPane::appearance, 3},
    };
    for (const auto& step : steps) {
        split.showPane(step.pane);
        EXPECT_EQ(lists(), step.lists) << rawValue(step.pane);
    }
}

}  // namespace
}  // namespace ruzovired
