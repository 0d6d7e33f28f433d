// The Software Update pane: its last-check line in Berlin time, the version row, the switch's two
// writes with and without an updater, the test build, the line over a real updater whose later
// check failed, and the pane rendered in light and dark.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "app/settings/SettingsRendering.h"
#include "app/updates/UpdaterTestFixture.h"
#include "common/ScopedHourCycle.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/SoftwareUpdatePane.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "updates/doubles/RecordingSoftwareUpdater.h"

namespace ruzovired {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using Instant = std::chrono::system_clock::time_point;

ZoneCalendar berlinCalendar() {
    return *ZoneCalendar::named("Europe/Berlin");
}

// A Berlin wall reading as an instant.
Instant berlinTime(int year, unsigned month, unsigned day, int hour, int minute) {
    // The date and time are first added up as if they were UTC, which only serves to hold the wall
    // reading. The calendar then applies Berlin's offset: 15:07 on 6 October 2025, in summer time,
    // becomes 13:07 UTC.
    const auto wall =
        std::chrono::sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
    return berlinCalendar().instant(std::chrono::sys_seconds(wall));
}

TEST(SoftwareUpdatePaneText, TheLastCheckLineTellsTodayFromEarlierDaysInTheCalendarsZone) {
    // The expected lines are written with AM and PM, so the hour cycle is pinned for the length of
    // the test and does not depend on the machine's locale.
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    struct Case {
        const char* name;
        std::optional<Instant> lastCheck;
        Instant now;
        std::string line;
    };
    // The calendar day decides, not the time elapsed: 23:50 seen at 00:10 is twenty minutes old
    // and still gets a date, while 00:05 seen at 11:00 is "today". Five past midnight also pins
    // the twelve-hour form 12:05 AM.
    const Case cases[] = {
        {"never checked", std::nullopt, berlinTime(2025, 10, 6, 9, 0), "Never checked"},
        {"earlier today", berlinTime(2025, 10, 6, 15, 7), berlinTime(2025, 10, 6, 18, 0),
         "You're up to date. Checked today at 3:07 PM."},
        {"this morning", berlinTime(2025, 10, 6, 0, 5), berlinTime(2025, 10, 6, 11, 0),
         "You're up to date. Checked today at 12:05 AM."},
        {"23:50 seen at 00:10", berlinTime(2025, 10, 5, 23, 50), berlinTime(2025, 10, 6, 0, 10),
         "You're up to date. Checked on 5 Oct 2025."},
        {"a day in another year", berlinTime(2024, 12, 31, 12, 0), berlinTime(2025, 1, 2, 12, 0),
         "You're up to date. Checked on 31 Dec 2024."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoftwareUpdatePane::statusLine(c.lastCheck, c.now, berlinCalendar()), c.line) << c.name;
    }
    // 23:50 in Berlin is already the next day in UTC: the zone, not UTC, decides.
    EXPECT_EQ(SoftwareUpdatePane::statusLine(berlinTime(2025, 10, 6, 1, 30), berlinTime(2025, 10, 6, 20, 0),
                                             *ZoneCalendar::named("UTC")),
              "You're up to date. Checked on 5 Oct 2025.");
}

// The sources are tried in order: a given version wins even when the bundle has one, and the dash
// stands in only when both are absent.
TEST(SoftwareUpdatePaneText, TheVersionIsTheWindowsOwnElseTheBundlesElseADash) {
    EXPECT_EQ(SoftwareUpdatePane::versionOf("9.9", "1.0 (100)"), "9.9");
    EXPECT_EQ(SoftwareUpdatePane::versionOf(std::nullopt, "1.0 (100)"), "1.0 (100)");
    EXPECT_EQ(SoftwareUpdatePane::versionOf(std::nullopt, std::nullopt), "\u2014");
}

class SoftwareUpdatePaneTest : public ::testing::Test {
  protected:
    // Builds a pane over the fixture's store, with the given updater or none. The callbacks
    // capture the fixture, so a pane must not outlive it, and the clock reads the member now at
    // the moment the pane asks.
    std::unique_ptr<SoftwareUpdatePane> pane(std::shared_ptr<SoftwareUpdating> updater,
                                             bool testBuild = false, std::string version = "0.4.2 (4002)") {
        SoftwareUpdatePane::Inputs inputs;
        inputs.versionText = std::move(version);
        inputs.updater = [updater] { return updater; };
        inputs.isTestBuild = testBuild;
        inputs.onOpenThirdPartyNotices = [this] { ++noticesOpened; };
        inputs.now = [this] { return now; };
        inputs.calendar = berlinCalendar();
        return std::make_unique<SoftwareUpdatePane>(store, std::move(inputs));
    }

    // The store starts from default settings, in which autoUpdate is off. The switch tests rely on
    // that starting point.
    RuzoviredSettingsStore store{RuzoviredSettings{}};
    std::shared_ptr<RecordingSoftwareUpdater> updater = std::make_shared<RecordingSoftwareUpdater>();
    Instant now = berlinTime(2025, 10, 6, 18, 0);
    int noticesOpened = 0;
};

TEST_F(SoftwareUpdatePaneTest, TheVersionRowShowsTheLastCheckAndTheButtonAsksForACheck) {
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    // The last check is set before the pane is built, because a pane does not follow later changes
    // to it until it is shown.
    updater->lastCheck = berlinTime(2025, 10, 6, 15, 7);
    const auto shown = pane(updater);
    EXPECT_EQ(shown->versionLabel().text(), "Orvik companion 0.4.2 (4002)");
    EXPECT_EQ(shown->detailLabel().text(), "You're up to date. Checked today at 3:07 PM.");
    // Plain text keeps the label from interpreting the line as markup.
    EXPECT_EQ(shown->detailLabel().textFormat(), Qt::PlainText);
    shown->checkButton().click();
    EXPECT_EQ(updater->checks, 1);

    updater->lastCheck.reset();
    // Fresh panes are built here because the one above has already composed its line from the
    // earlier check.
    EXPECT_EQ(pane(updater, false, "\u2014")->versionLabel().text(), "Orvik companion \u2014");
    EXPECT_EQ(pane(updater)->detailLabel().text(), "Never checked");
}

TEST_F(SoftwareUpdatePaneTest, ATestBuildSaysWhereUpdatesComeFromAndDisablesBothControls) {
    // With a last check of this very moment the line would otherwise say "up to date", so this
    // shows that the test build text takes precedence.
    updater->lastCheck = now;
    const auto shown = pane(updater, true);
    EXPECT_EQ(shown->detailLabel().text(), "Test build \u00b7 updates come from the Orvik team");
    EXPECT_FALSE(shown->checkButton().isEnabled());
    EXPECT_FALSE(shown->autoInstallSwitch().isEnabled());
}

TEST_F(SoftwareUpdatePaneTest, WithoutAnUpdaterTheSwitchEditsOnlyThePreference) {
    const auto shown = pane(nullptr);
    EXPECT_EQ(shown->detailLabel().text(), "Never checked");
    EXPECT_TRUE(shown->checkButton().isEnabled()) << "it stays enabled and does nothing";
    shown->checkButton().click();
    EXPECT_FALSE(shown->autoInstallSwitch().isChecked());
    shown->autoInstallSwitch().click();
    EXPECT_TRUE(store.settings().autoUpdate);
    EXPECT_TRUE(shown->autoInstallSwitch().isChecked());
    // This write goes past the switch and straight to the store, so the switch can only change by
    // listening to it.
    store.set(&RuzoviredSettings::autoUpdate, false);
    EXPECT_FALSE(shown->autoInstallSwitch().isChecked()) << "it follows the store";
}

TEST_F(SoftwareUpdatePaneTest, WithAnUpdaterTheSwitchWritesThePreferenceThenTheFlagAndShowsTheFlag) {
    std::vector<std::pair<bool, bool>> flagWrites;
    // Each entry pairs the flag being written with the preference as it stands at that moment.
    // {true, true} therefore proves the order: had the flag gone first, the second value would
    // still be false.
    updater->onFlagWrite = [&](bool on) { flagWrites.emplace_back(on, store.settings().autoUpdate); };
    const auto shown = pane(updater);
    shown->autoInstallSwitch().click();
    EXPECT_EQ(flagWrites, (std::vector<std::pair<bool, bool>>{{true, true}}))
        << "the preference was written first";
    EXPECT_TRUE(updater->automaticallyDownloads);
    EXPECT_TRUE(shown->autoInstallSwitch().isChecked());

    // Flag and preference now disagree, off against on, and a new pane has to show the flag.
    // Without an updater the switch shows the preference instead, as the test above checks.
    updater->automaticallyDownloads = false;
    EXPECT_TRUE(store.settings().autoUpdate);
    EXPECT_FALSE(pane(updater)->autoInstallSwitch().isChecked()) << "the updater's flag wins";
}

TEST_F(SoftwareUpdatePaneTest, TheNoticesRowRunsTheLinkAndAShowRebuildsTheLine) {
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    const auto shown = pane(updater);
    shown->resize(560, 300);
    QWidget& row = shown->noticesRow();
    // The click is made of two hand-built events at the row's local point (20, 10). In the release
    // event no button is held any more, which is why its buttons are NoButton while its button is
    // still the left one.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), QPointF(20, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), QPointF(20, 10), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&row, &press);
    QApplication::sendEvent(&row, &release);
    EXPECT_EQ(noticesOpened, 1);

    // One hour before the fixture's 18:00 gives the 5:00 PM expected below. The label keeps its
    // old text until show(), which composes the line again.
    updater->lastCheck = now - hours(1);
    EXPECT_EQ(shown->detailLabel().text(), "Never checked") << "not refreshed while shown";
    shown->show();
    EXPECT_EQ(shown->detailLabel().text(), "You're up to date. Checked today at 5:00 PM.");
}

// The real updater: the date stays the last check that found nothing when a later one fails.
TEST_F(SoftwareUpdatePaneTest, AFailedCheckLeavesTheLineAtTheLastCheckThatFoundNothing) {
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    testing::UpdaterHarness harness;
    // Automatic checks are off, so the two explicit calls below are the only ones that use up the
    // scripted answers.
    harness.automaticChecks = false;
    harness.wall = berlinTime(2025, 10, 6, 15, 7);
    auto real = harness.make();
    // The answers are queued in the order of the checks: the first finds nothing new, the second
    // fails.
    harness.scripted->answer(testing::UpdaterHarness::notFound());
    harness.scripted->answer(testing::UpdaterHarness::failed());
    real->checkForUpdates();
    harness.settle();
    harness.lastActions.closed();
    harness.advance(3600);
    real->checkForUpdates();
    harness.settle();
    harness.lastActions.closed();
    // Without this count an unchanged line could also mean that the second check never ran.
    ASSERT_EQ(harness.scripted->checks(), 2u);

    // The pane's clock stands at 18:00 on the same day, so the successful check at 15:07 still
    // reads as "today".
    EXPECT_EQ(pane(real)->detailLabel().text(), "You're up to date. Checked today at 3:07 PM.");
}

TEST(SoftwareUpdatePaneRendering, EachStateRendersInBothSchemes) {
    struct Scene {
        const char* name;
        std::optional<Instant> lastCheck;
        bool testBuild;
    };
    const Scene scenes[] = {
        {"up-to-date", berlinTime(2025, 10, 6, 15, 7), false},
        {"never-checked", std::nullopt, false},
        {"test-build", std::nullopt, true},
    };
    for (const auto& scene : scenes) {
        EXPECT_TRUE(testing::saveSettingsPictures(
            QStringLiteral("software-update-") + scene.name,
            [&](QWidget& holder) {
                // The store must outlive this builder function, since the pane goes on using it
                // after the return. Making it a child of the holder ties its life to the widget
                // that is drawn.
                auto* store = new RuzoviredSettingsStore(RuzoviredSettings{});
                store->setParent(&holder);
                auto updater = std::make_shared<RecordingSoftwareUpdater>();
                updater->lastCheck = scene.lastCheck;
                SoftwareUpdatePane::Inputs inputs;
                inputs.versionText = "0.4.2 (4002)";
                // The lambda holds its own share of the updater, which keeps it alive once the
                // local variable is gone.
                inputs.updater = [updater] { return updater; };
                inputs.isTestBuild = scene.testBuild;
                // A fixed time keeps "today" in the picture the same on whichever day the test
                // runs.
                inputs.now = [] { return berlinTime(2025, 10, 6, 18, 0); };
                inputs.calendar = berlinCalendar();
                return new SoftwareUpdatePane(*store, std::move(inputs), &holder);
            },
            560, QMargins(28, 22, 28, 22)))
            << scene.name;
    }
}

}  // namespace
}  // namespace ruzovired
