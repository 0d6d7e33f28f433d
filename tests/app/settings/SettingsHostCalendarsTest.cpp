// The Settings window host over a central model: it builds one visible-calendars model on the
// model's calendar client and opens the web app's integration page from the server's address.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>

#include "app/model/ModelTestFixture.h"
#include "common/EventLoopWait.h"
#include "model/ModelFlowMap.h"
#include "model/services/ServerStack.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"
#include "support/BlockingWork.h"

namespace ruzovired {
namespace {

class SettingsHostCalendarsTest : public testing::ModelTestFixture {
  protected:
    // The pane is set to meetings before the host presents, so the window opens on the pane these
    // tests read. The caller owns the returned host and must keep it while it uses the window or
    // the card, since both are reached through it.
    std::unique_ptr<SettingsWindowHost> presentFor(MenuBarModel& central) {
        SettingsWindowHost::Dependencies deps;
        deps.makeLoginItem = [] {
            return std::make_unique<ScriptedLoginItem>(std::make_shared<ScriptedLoginItem::State>());
        };
        deps.refreshGrants = [] {};
        auto host = std::make_unique<SettingsWindowHost>(std::move(deps));
        central.setSettingsPane(SettingsPane::meetings);
        host->present(central);
        return host;
    }
    // Waits for the service-call workers first and runs the posted events second; the other way
    // round, an event posted by work still running would be missed. A failed assertion returns
    // from this helper only, and the calling test goes on.
    static void settleWorkers() {
        ASSERT_TRUE(blockingWorkPool(BlockingWork::serviceCalls).waitForDone(60'000));
        testing::drainPostedEvents();
    }
};

TEST_F(SettingsHostCalendarsTest, TheCardOpensTheIntegrationPageAtTheServersAddress) {
    auto& central = build();
    const auto host = presentFor(central);
    ASSERT_NE(host->visibleCalendars(), nullptr);
    VisibleCalendarsCard* card = host->window()->split().visibleCalendarsCard();
    ASSERT_NE(card, nullptr);
    settleWorkers();
    EXPECT_EQ(host->visibleCalendars()->state().kind, VisibleCalendarsState::Kind::failed)
        << "an unpaired model has no calendar client";

    // The load has settled as failed by now, so no late worker result replaces the state set by
    // hand here.
    host->visibleCalendars()->setState(
        VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected});
    card->openOrvikButton().click();
    EXPECT_EQ(openedURLs, std::vector<std::string>{"http://127.0.0.1:9/settings/integrations"});

    // Presenting again must reuse the window's card, which the pointer comparison shows.
    host->present(central);
    EXPECT_EQ(host->window()->split().visibleCalendarsCard(), card) << "one model and card for the window";
}

TEST_F(SettingsHostCalendarsTest, WithoutAServerAddressTheLinkDoesNothing) {
    // Cleared before the model is built, so that the model starts without a configuration and has
    // no address to make the link from.
    withEnvironment = false;
    auto& central = build();
    const auto host = presentFor(central);
    settleWorkers();
    host->visibleCalendars()->setState(
        VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected});
    host->window()->split().visibleCalendarsCard()->openOrvikButton().click();
    EXPECT_TRUE(openedURLs.empty());
}

TEST_F(SettingsHostCalendarsTest, APairedModelsCalendarClientLoadsTheList) {
    auto& central = buildPairedAndSettled();
    // An unpaired model also ends in the failed state, because it has no client. This check makes
    // sure that the failure awaited below comes from a model that has one.
    ASSERT_NE(central.flowMap().serverStack().calendarSelectionsClient(), nullptr);
    const auto host = presentFor(central);
    // Nothing listens on the test server's port: the load ends failed, through the real client.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return host->visibleCalendars()->state().kind == VisibleCalendarsState::Kind::failed; }));
}

}  // namespace
}  // namespace ruzovired
