/*
 * Checks the notification switches and the desktop settings row in a pane that SettingsWindowHost
 * builds inside its own window. Each test opens a host over the fixture's preferences and reaches
 * the pane through paneOf. The host keeps a plain pointer to those preferences, so a host has to
 * be gone before the defaults object is replaced.
 */
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "app/settings/SettingsPaneTesting.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/NotificationsPane.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

// The pane inside a real window over a real document, as the host builds it.
class NotificationsPaneTest : public ::testing::Test {
  protected:
    // Presents the notifications pane before returning, which paneOf relies on. The callbacks
    // capture the fixture, so the host must not outlive the test.
    std::unique_ptr<SettingsWindowHost> openHost() {
        SettingsWindowHost::Dependencies deps;
        deps.defaults = defaults.get();
        deps.refreshGrants = [] {};
        deps.openNotificationSettings = [this] { ++notificationSettingsOpened; };
        auto host = std::make_unique<SettingsWindowHost>(std::move(deps));
        host->presentPane(SettingsPane::notifications);
        return host;
    }
    // Expects a host from openHost, whose window already has the notifications view.
    static NotificationsPane& paneOf(const SettingsWindowHost& host) {
        return *qobject_cast<NotificationsPane*>(
            host.window()->split().paneView(SettingsPane::notifications));
    }

    testing::TempDir folder;
    std::filesystem::path file = folder / "defaults.json";
    // Held by pointer so that a test can replace it with a new one that starts from the file.
    std::unique_ptr<JsonUserDefaults> defaults = std::make_unique<JsonUserDefaults>(file);
    int notificationSettingsOpened = 0;
};

// The folder is new and nothing has been saved, so these are the values a first start shows.
TEST_F(NotificationsPaneTest, startsWithNotesAndStuckOnAndSoundsOff) {
    const auto host = openHost();
    const auto& pane = paneOf(*host);
    EXPECT_TRUE(pane.notesReadySwitch().isChecked());
    EXPECT_TRUE(pane.stuckSwitch().isChecked());
    EXPECT_FALSE(pane.soundsSwitch().isChecked());
}

TEST_F(NotificationsPaneTest, turningSoundsOnSavesItAndShowsOnAfterReopening) {
    {
        // The inner scope destroys this host before the defaults it points to are replaced below.
        const auto host = openHost();
        paneOf(*host).soundsSwitch().click();
    }
    // A new object over the same file stands in for a restart, so the value must have been saved
    // by the click alone.
    defaults = std::make_unique<JsonUserDefaults>(file);
    // Spelling out the key pins the name used in the file. Renaming it would lose the choices
    // people have already saved.
    EXPECT_EQ(defaults->boolValue("ai.brenvale.ruzovired.notify.sounds"), true);

    const auto host = openHost();
    EXPECT_TRUE(paneOf(*host).soundsSwitch().isChecked());
}

TEST_F(NotificationsPaneTest, aWriteFromElsewhereInTheWindowShowsInTheSwitch) {
    const auto host = openHost();
    // Written through the host's store and not through the switch, so the pane has to follow a
    // change it did not make.
    host->store()->set(&RuzoviredSettings::notifyStuck, false);
    EXPECT_FALSE(paneOf(*host).stuckSwitch().isChecked());
}

TEST_F(NotificationsPaneTest, aClickFarRightOnTheSettingsRowOpensTheDesktopSettings) {
    const auto host = openHost();
    QWidget& row = paneOf(*host).notificationSettingsRow();
    // Makes sure the row has been laid out at a real width. In a very narrow row, a point 8 pixels
    // from the right edge would not be far from the text at all.
    ASSERT_GT(row.width(), 200);
    testing::clickSettingsAt(row, QPoint(row.width() - 8, row.height() / 2));
    EXPECT_EQ(notificationSettingsOpened, 1);
}

}  // namespace
}  // namespace ruzovired
