/*
 * Covers the life of the settings window as its host manages it: created on the first present,
 * reused afterwards, and kept in place when closed and reopened. Sidebar choices and store writes
 * have to reach the owner through the paneChosen signal and the callback passed to presentPane.
 * Focus changes have to refresh the login item and the grants, but only once settings have been
 * opened. The counters and the defaults come from the shared host fixture.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

#include "app/settings/SettingsHostFixture.h"
#include "settings/JsonUserDefaults.h"
#include "settings/login/LoginItemModel.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

using SettingsWindowHostTest = testing::SettingsHostFixture;

// Counts by object name over Qt's top-level widgets, which include hidden ones, so a closed window
// left behind beside a new one would be counted too.
int settingsWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->objectName() == "orvik-settings-window" ? 1 : 0;
    }
    return count;
}

TEST_F(SettingsWindowHostTest, presentingTwiceGivesOneFixedWindowThatSwitchesPaneInPlace) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    SettingsWindow* window = host.window();
    ASSERT_NE(window, nullptr);
    const QPoint place = window->pos();

    host.presentPane(SettingsPane::notifications);

    EXPECT_EQ(host.window(), window);
    EXPECT_EQ(settingsWindowCount(), 1);
    EXPECT_EQ(window->windowTitle(), "Orvik Settings");
    EXPECT_EQ(window->size(), QSize(760, 640));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->split().pane(), SettingsPane::notifications);
    EXPECT_EQ(window->pos(), place);
}

TEST_F(SettingsWindowHostTest, aClosedWindowOpensAgainWhereItWas) {
    SettingsWindowHost host(dependencies());
    host.presentPane(std::nullopt);
    host.window()->move(40, 30);
    // Read back after the move instead of assuming 40, 30, since the platform may place the window
    // slightly differently.
    const QPoint place = host.window()->pos();
    host.window()->close();

    host.presentPane(SettingsPane::account);

    EXPECT_TRUE(host.window()->isVisible());
    EXPECT_EQ(host.window()->pos(), place);
    EXPECT_EQ(settingsWindowCount(), 1);
}

TEST_F(SettingsWindowHostTest, noPaneAskedForShowsGeneral) {
    SettingsWindowHost host(dependencies());
    host.presentPane(std::nullopt);
    EXPECT_EQ(host.window()->split().pane(), SettingsPane::general);
}

TEST_F(SettingsWindowHostTest, choosingInTheSidebarShowsThePaneAndTellsTheOwner) {
    SettingsWindowHost host(dependencies());
    std::vector<SettingsPane> chosen;
    QObject::connect(&host, &SettingsWindowHost::paneChosen,
                     [&chosen](SettingsPane pane) { chosen.push_back(pane); });
    // The signal is already connected here, and the final comparison holds Appearance alone, so
    // presenting a pane from code must not be reported as a choice.
    host.presentPane(SettingsPane::general);
    QListWidget* sidebar = host.window()->split().sidebar();

    ASSERT_EQ(sidebar->count(), 9);
    EXPECT_EQ(sidebar->item(0)->text(), "Meetings");
    EXPECT_EQ(sidebar->item(1)->text(), "Settings");
    EXPECT_FALSE(sidebar->item(1)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(sidebar->width(), SettingsSplitWindow::kSidebarWidth);
    // Row 3 is Appearance: Meetings is row 0, the header row 1 and General row 2.
    sidebar->setCurrentRow(3);

    EXPECT_EQ(host.window()->split().pane(), SettingsPane::appearance);
    EXPECT_EQ(chosen, std::vector<SettingsPane>{SettingsPane::appearance});
}

TEST_F(SettingsWindowHostTest, theStoreTellsTheOwnerOfEveryWrite) {
    SettingsWindowHost host(dependencies());
    int told = 0;
    host.presentPane(SettingsPane::notifications, [&told](const RuzoviredSettings&) { ++told; });
    host.store()->set(&RuzoviredSettings::notifySounds, true);
    EXPECT_EQ(told, 1);
    // Loading afresh from the defaults shows that the write was stored as well as announced.
    EXPECT_TRUE(RuzoviredSettings::load(defaults).notifySounds);
}

TEST_F(SettingsWindowHostTest, focusingOneOfOurWindowsRefreshesTheLoginItemAndGrantsOnce) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    QLabel other(QStringLiteral("another window"));
    other.show();
    // Focus goes to another window first, so that the request below is a real change of focus. The
    // counts are taken after this step because opening settings and this first change may already
    // have caused refreshes.
    ASSERT_TRUE(focusByRequest(other));
    const int readsBefore = loginState->statusReads;
    const int grantsBefore = grantRefreshes;

    ASSERT_TRUE(focusByRequest(*host.window()));

    // Differences are compared, so exactly one refresh of each kind may come from the single
    // change of focus.
    EXPECT_EQ(loginState->statusReads - readsBefore, 1);
    EXPECT_EQ(grantRefreshes - grantsBefore, 1);
}

TEST_F(SettingsWindowHostTest, beforeSettingsFirstOpensFocusRefreshesNothing) {
    // The host exists but has not presented anything, so a focus change elsewhere must not read
    // the login item or the grants.
    SettingsWindowHost host(dependencies());
    QLabel other(QStringLiteral("another window"));
    other.show();
    ASSERT_TRUE(focusByRequest(other));

    EXPECT_EQ(grantRefreshes, 0);
    EXPECT_EQ(loginState->statusReads, 0);
}

}  // namespace
}  // namespace ruzovired
