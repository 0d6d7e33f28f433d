#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/login/LoginItemModel.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

// A host over a real document and a scripted login item, counting the refreshes it asks for.
class SettingsWindowHostTest : public ::testing::Test {
  protected:
    SettingsWindowHost::Dependencies dependencies() {
        SettingsWindowHost::Dependencies deps;
        deps.defaults = &defaults;
        deps.makeLoginItem = [this] { return std::make_unique<ScriptedLoginItem>(loginState); };
        deps.refreshGrants = [this] { ++grantRefreshes; };
        return deps;
    }

    testing::TempDir folder;
    JsonUserDefaults defaults{folder / "defaults.json"};
    std::shared_ptr<ScriptedLoginItem::State> loginState = std::make_shared<ScriptedLoginItem::State>();
    int grantRefreshes = 0;
};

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
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->split().pane(), SettingsPane::notifications);
    EXPECT_EQ(window->pos(), place);
}

TEST_F(SettingsWindowHostTest, aClosedWindowOpensAgainWhereItWas) {
    SettingsWindowHost host(dependencies());
    host.presentPane(std::nullopt);
    host.window()->move(40, 30);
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
    host.presentPane(SettingsPane::general);
    QListWidget* sidebar = host.window()->split().sidebar();

    ASSERT_EQ(sidebar->count(), 9);
    EXPECT_EQ(sidebar->item(0)->text(), "Meetings");
    EXPECT_EQ(sidebar->item(1)->text(), "Settings");
    EXPECT_FALSE(sidebar->item(1)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(sidebar->width(), SettingsSplitWindow::kSidebarWidth);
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
    EXPECT_TRUE(RuzoviredSettings::load(defaults).notifySounds);
}

TEST_F(SettingsWindowHostTest, focusingOneOfOurWindowsRefreshesTheLoginItemAndGrantsOnce) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    QLabel other(QStringLiteral("another window"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(
        testing::waitUntil([&other] { return QGuiApplication::focusWindow() == other.windowHandle(); }));
    testing::drainPostedEvents();
    const int readsBefore = loginState->statusReads;
    const int grantsBefore = grantRefreshes;

    host.window()->activateWindow();
    ASSERT_TRUE(testing::waitUntil(
        [&host] { return QGuiApplication::focusWindow() == host.window()->windowHandle(); }));
    testing::drainPostedEvents();

    EXPECT_EQ(loginState->statusReads - readsBefore, 1);
    EXPECT_EQ(grantRefreshes - grantsBefore, 1);
}

}  // namespace
}  // namespace ruzovired
