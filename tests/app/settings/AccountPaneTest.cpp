/*
 * Tests the Account pane at three levels: alone, over account data and a clock the fixture
 * supplies; the reading of that data from a credential store; and the pane inside the settings
 * window. The pane pulls its data through readInfo when it is opened and again when it is shown,
 * so a test changes the data first and then opens or shows the pane. Clicks come back as counters.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "auth/DeviceRegistration.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsRow.h"
#include "settings/panes/AccountPane.h"
#include "settings/panes/SettingsLinkRow.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Both instants are noon UTC, so the calendar date stays the same in time zones less than twelve
// hours from UTC.
const AccountInfo::Instant kAccountPaneNow = std::chrono::sys_days{std::chrono::year{2025} / 6 / 15} + 12h;
const AccountInfo::Instant kAccountRegistered = std::chrono::sys_days{std::chrono::year{2025} / 3 / 3} + 12h;

// An empty optional means that the row has no detail label at all, which is different from a label
// with empty text.
std::optional<QString> accountDetailText(const SettingsRow& row) {
    return row.detail() != nullptr ? std::optional(row.detail()->text()) : std::nullopt;
}

// A pane over an account the test sets, at a fixed now, counting what its actions ask for.
class AccountPaneTest : public ::testing::Test {
  protected:
    // The callbacks point into the fixture, so a pane must not outlive its test. The info is read
    // through readInfo, so set it before calling this.
    std::unique_ptr<AccountPane> openPane() {
        AccountPane::Inputs inputs;
        inputs.readInfo = [this] { return info; };
        inputs.onOpenDeviceRegistry = [this] { ++registryOpened; };
        inputs.onSignOut = [this] { ++signOutsAsked; };
        inputs.now = [] { return kAccountPaneNow; };
        return std::make_unique<AccountPane>(std::move(inputs));
    }

    // Just the device name is filled in, which is the state of a signed-out computer.
    AccountInfo info{std::nullopt, std::nullopt, "Ada's laptop", std::nullopt, std::nullopt};
    int registryOpened = 0;
    int signOutsAsked = 0;
};

TEST_F(AccountPaneTest, signedOutItShowsTheRegistryLinkThisComputerAndSignOut) {
    const auto pane = openPane();
    EXPECT_EQ(pane->identityRow(), nullptr);
    EXPECT_EQ(pane->workspaceRow(), nullptr);
    EXPECT_EQ(pane->deviceRow().label().text(), "This computer");
    EXPECT_EQ(pane->deviceRow().detail(), nullptr);
    EXPECT_EQ(pane->signOutRow().label().text(), "Sign out this computer");
    EXPECT_EQ(accountDetailText(pane->signOutRow()),
              "Recordings on this computer stay here. Notes stay in Orvik.");
    EXPECT_EQ(pane->signOutButton().text(), QString::fromUtf8("Sign out\u2026"));
    EXPECT_TRUE(pane->signOutButton().look().isRisk);
    // The device name is neither the label nor the detail of its row, so it is looked for among
    // all labels of the pane.
    const auto labels = pane->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == "Ada's laptop"; }));

    pane->signOutButton().click();
    EXPECT_EQ(signOutsAsked, 1);
}

TEST_F(AccountPaneTest, theManageRowOpensTheDeviceRegistry) {
    const auto pane = openPane();
    emit pane->manageRow().clicked();
    EXPECT_EQ(registryOpened, 1);
    EXPECT_EQ(signOutsAsked, 0);
}

TEST_F(AccountPaneTest, theDeviceDetailNamesRegistrationAndLastSync) {
    struct Case {
        const char* name;
        std::optional<AccountInfo::Instant> registeredAt;
        std::optional<AccountInfo::Instant> lastSeenAt;
        std::optional<QString> detail;
    };
    // Times within a minute read "just now", also 30 s in the future, as when two clocks disagree.
    // Exactly 60 s is already "1 minute ago". With both dates the parts are joined by a middle dot
    // and the second starts in lower case.
    const Case cases[] = {
        {"only seen 30 s ago", std::nullopt, kAccountPaneNow - 30s, QString("Last synced just now")},
        {"only seen 30 s ahead", std::nullopt, kAccountPaneNow + 30s, QString("Last synced just now")},
        {"only seen a minute ago", std::nullopt, kAccountPaneNow - 60s, QString("Last synced 1 minute ago")},
        {"both dates", kAccountRegistered, kAccountPaneNow - 2h,
         QString::fromUtf8("Registered 3 Mar 2025 \u00b7 last synced 2 hours ago")},
        {"only registered", kAccountRegistered, std::nullopt, QString("Registered 3 Mar 2025")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.registeredAt = c.registeredAt;
        info.lastSeenAt = c.lastSeenAt;
        const auto pane = openPane();
        EXPECT_EQ(accountDetailText(pane->deviceRow()), c.detail);
    }
}

TEST_F(AccountPaneTest, theIdentityRowShowsTheNameInitialsAndADifferentEmail) {
    struct Case {
        const char* name;
        std::optional<std::string> displayName;
        std::optional<std::string> email;
        QString shownName;
        QString initials;
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {"display name", "  anna  maria  lee ", "anna@example.org", "anna  maria  lee", "AM",
         QString("anna@example.org")},
        {"only an e-mail", std::nullopt, "ben@example.org", "ben@example.org", "B", std::nullopt},
        {"an e-mail with spaces", std::nullopt, " ben@example.org ", "ben@example.org", "B",
         QString(" ben@example.org ")},
        {"neither", std::nullopt, std::nullopt, "Orvik", "O", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.identity = RuzoviredIdentity{c.displayName, c.email, std::nullopt};
        const auto pane = openPane();
        // An identity with neither name nor e-mail still gets a row; just a missing identity
        // leaves it out.
        ASSERT_NE(pane->identityRow(), nullptr);
        EXPECT_EQ(pane->identityRow()->label().text(), c.shownName);
        EXPECT_EQ(pane->initials(), c.initials);
        EXPECT_EQ(accountDetailText(*pane->identityRow()), c.detail);
    }
}

TEST_F(AccountPaneTest, aWorkspaceNameGetsItsOwnRow) {
    info.workspaceName = "Brenvale";
    const auto pane = openPane();
    ASSERT_NE(pane->workspaceRow(), nullptr);
    EXPECT_EQ(pane->workspaceRow()->label().text(), "Workspace");
}

TEST_F(AccountPaneTest, showingThePaneAgainReadsTheAccountAfresh) {
    const auto pane = openPane();
    // Qt then delivers show and hide events without putting a window on the screen.
    pane->setAttribute(Qt::WA_DontShowOnScreen);
    pane->show();
    // The pane has to be hidden first, since show() on a visible widget sends no new show event
    // and would trigger no reading.
    pane->hide();
    ASSERT_EQ(pane->identityRow(), nullptr);

    info.identity = RuzoviredIdentity{"Cleo Novak", std::nullopt, std::nullopt};
    info.lastSeenAt = kAccountPaneNow - 10s;
    pane->show();

    // The row did not exist at the first showing, so the pane must add rows when it reads again,
    // not just change their texts.
    ASSERT_NE(pane->identityRow(), nullptr);
    EXPECT_EQ(pane->identityRow()->label().text(), "Cleo Novak");
    EXPECT_EQ(accountDetailText(pane->deviceRow()), "Last synced just now");
}

TEST(AccountInfoRead, takesTheIdentityAndDatesFromTheKeyringAndNoWorkspace) {
    InMemoryCredentialStore store;
    RuzoviredIdentity{"Dana Ruiz", "dana@example.org", std::nullopt}.save(store);
    // The second date is 30 seconds before noon on 15 June, which is kAccountPaneNow - 30s below.
    DeviceRegistration::saveDates("2025-03-03T12:00:00Z", "2025-06-15T11:59:30Z", store);

    const AccountInfo info = AccountInfo::read(store, "workstation");

    ASSERT_TRUE(info.identity.has_value());
    EXPECT_EQ(info.identity->displayName, "Dana Ruiz");
    EXPECT_EQ(info.workspaceName, std::nullopt);
    EXPECT_EQ(info.deviceName, "workstation");
    EXPECT_EQ(info.registeredAt, kAccountRegistered);
    EXPECT_EQ(info.lastSeenAt, kAccountPaneNow - 30s);
}

TEST(AccountInfoRead, anEmptyKeyringGivesOnlyTheDeviceName) {
    InMemoryCredentialStore store;
    // Comparing the whole value makes sure that missing entries stay empty instead of turning into
    // default dates or names.
    EXPECT_EQ(AccountInfo::read(store, "workstation"),
              (AccountInfo{std::nullopt, std::nullopt, "workstation", std::nullopt, std::nullopt}));
}

TEST(AccountPaneInTheWindow, theHostPlacesItWithItsAccountAndSignOut) {
    testing::TempDir folder;
    // The defaults and the counter are declared before the host, which holds pointers to them, so
    // they are destroyed after it.
    JsonUserDefaults defaults{folder / "defaults.json"};
    int signOuts = 0;
    SettingsWindowHost::Dependencies deps;
    deps.defaults = &defaults;
    deps.refreshGrants = [] {};
    deps.accountInfo = [] {
        return AccountInfo{std::nullopt, std::nullopt, "hostbox", std::nullopt, std::nullopt};
    };
    deps.signOut = [&signOuts] { ++signOuts; };
    SettingsWindowHost host(std::move(deps));
    // No model is presented here, so the account and the sign-out come from the two dependencies
    // set above.
    host.presentPane(SettingsPane::account);

    auto* pane = qobject_cast<AccountPane*>(host.window()->split().paneView(SettingsPane::account));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->info().deviceName, "hostbox");
    pane->signOutButton().click();
    EXPECT_EQ(signOuts, 1);
}

}  // namespace
}  // namespace ruzovired
