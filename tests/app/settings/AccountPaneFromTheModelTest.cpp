/*
 * Opens the settings window over a model built on doubles and checks that the Account pane shows
 * what the keyring holds and sends its actions to the model. A test fills the store, builds the
 * model and then presents the pane. Later changes reach the pane through the model, whose work is
 * queued, so settleModel must run before the pane is read again.
 */
#include <gtest/gtest.h>

#include "app/model/ModelTestFixture.h"
#include "auth/DeviceRegistration.h"
#include "auth/SignOutCopy.h"
#include "model/ModelFlowMap.h"
#include "model/account/PairingCredentials.h"
#include "model/account/SignOutFlow.h"
#include "settings/kit/SettingsButton.h"
#include "settings/panes/AccountPane.h"
#include "settings/panes/SettingsLinkRow.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired::testing {
namespace {

// The Settings window presented for a model over doubles, on its Account pane.
class AccountPaneFromTheModel : public ModelTestFixture {
  protected:
    // No account reader or sign-out action is set here, so both must come from the presented
    // model. The host is kept in a member so that the window, and with it the returned pane,
    // outlives this call. The result is null if the view is not an AccountPane.
    AccountPane* presentAccountPane(MenuBarModel& built) {
        SettingsWindowHost::Dependencies deps;
        deps.defaults = defaults.get();
        deps.refreshGrants = [] {};
        host = std::make_unique<SettingsWindowHost>(std::move(deps));
        host->present(built);
        host->presentPane(SettingsPane::account);
        return qobject_cast<AccountPane*>(host->window()->split().paneView(SettingsPane::account));
    }

    // Runs the model's queued tasks until none is left.
    void settleModel() {
        // A task on one queue may post to the other, so both are drained until a round runs
        // nothing. The cap of 100 rounds ends the loop even if tasks keep posting new ones.
        for (int round = 0; round < 100; ++round) {
            if (background->drain() + main->drain() == 0)
                return;
        }
    }

    std::unique_ptr<SettingsWindowHost> host;
};

TEST_F(AccountPaneFromTheModel, showsTheKeyringsAccountAndAsksTheModelForTheRegistryAndSignOut) {
    pairKeyring();
    RuzoviredIdentity{"Dana Ruiz", "dana@example.org", std::nullopt}.save(*store);
    DeviceRegistration::saveDates("2025-03-03T12:00:00Z", std::nullopt, *store);
    auto& built = build();
    auto* pane = presentAccountPane(built);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->info().identity.has_value());
    EXPECT_EQ(pane->info().identity->displayName, "Dana Ruiz");
    EXPECT_TRUE(pane->info().registeredAt.has_value());
    EXPECT_EQ(pane->info().workspaceName, std::nullopt);
    EXPECT_FALSE(pane->info().deviceName.empty());

    emit pane->manageRow().clicked();
    EXPECT_EQ(openedURLs, std::vector<std::string>{SignOutCopy::registryURL(*built.apiBaseURL()).string()});

    pane->signOutButton().click();
    EXPECT_EQ(signOutAlertsShown.size(), 1u) << "the model asks before signing out";
}

TEST_F(AccountPaneFromTheModel, theShownPaneFollowsTheSignInAndTheSignOut) {
    auto& built = build();
    auto* pane = presentAccountPane(built);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->info().identity, std::nullopt);

    pairKeyring();
    RuzoviredIdentity{"Dana Ruiz", "dana@example.org", std::nullopt}.save(*store);
    // The credentials were written straight to the store, so the model is told to look at them
    // again.
    built.flowMap().pairingCredentials().refresh();
    settleModel();
    ASSERT_TRUE(built.isPaired());
    ASSERT_TRUE(pane->info().identity.has_value()) << "the pane shows who signed in";
    EXPECT_EQ(pane->info().identity->displayName, "Dana Ruiz");

    // Confirming directly stands in for the answer to the alert that the button would raise.
    built.flowMap().signOut().confirm();
    settleModel();
    ASSERT_FALSE(built.isPaired());
    EXPECT_EQ(pane->info().identity, std::nullopt) << "the pane no longer shows who signed out";
}

TEST_F(AccountPaneFromTheModel, withoutAConfigurationTheRegistryLinkDoesNothing) {
    // Set before build(), so the model is made without it. The click below must then open no
    // address at all.
    withEnvironment = false;
    auto& built = build();
    auto* pane = presentAccountPane(built);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->info().identity, std::nullopt);
    emit pane->manageRow().clicked();
    EXPECT_TRUE(openedURLs.empty());
}

}  // namespace
}  // namespace ruzovired::testing
