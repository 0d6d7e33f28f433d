/*
 * Tests when the updater checks, what it shows and what it remembers, with a scripted source in
 * place of a feed and clocks that move by hand. A test sets up the harness, makes the updater,
 * starts a check by a call or by advancing time, and settles the harness so that queued work runs
 * before it looks at the counts, windows and dates. Harness settings must come before the updater
 * is made. A shown window keeps a session open until its closed action is called, so tests that go
 * on to further checks mostly close it first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UpdateTestInstall.h"
#include "UpdaterTestFixture.h"
#include "common/TempDir.h"
#include "updates/UpdateCopy.h"

namespace ruzovired {
namespace {

using testing::TempDir;
using testing::UpdaterHarness;
using CheckKind = Updater::CheckKind;

// Spelled out in full, so a change in the wording of the offer fails the tests that compare with
// it.
const std::string updaterAvailable4100 = "Orvik 0.5.0 (4100) is available \u2014 you have 0.4.2 (4002).";

class UpdaterTest : public ::testing::Test {
  protected:
    // A folder installation of 4002 for the updater to count as replaceable.
    void makeReplaceable() {
        // Call this before making the updater. Without it the harness stands for a system package,
        // which can show an offer but not install it.
        harness.installation = std::get<FolderInstall>(
            FolderInstall::detect(testing::layOutUpdateTestInstall(installRoot.path(), "4002")));
    }

    TempDir installRoot;
    UpdaterHarness harness;
};

TEST_F(UpdaterTest, TheFirstScheduledCheckRunsAMinuteAfterLaunchAndTheNextADayAfterIt) {
    auto updater = harness.make();
    harness.advance(59);
    EXPECT_EQ(harness.scripted->checks(), 0u);
    harness.advance(1);
    EXPECT_EQ(harness.scripted->checks(), 1u);
    // Counted from launch, the first check runs at second 60 and the next is due at 86460. This
    // step stops at 86459, one second short.
    harness.advance(86399);
    EXPECT_EQ(harness.scripted->checks(), 1u);
    harness.advance(1);
    EXPECT_EQ(harness.scripted->checks(), 2u);
    EXPECT_TRUE(harness.windows.empty()) << "a scheduled check that finds nothing shows nothing";
}

TEST_F(UpdaterTest, AUserCheckMovesTheNextScheduledCheckToADayAfterIt) {
    auto updater = harness.make();
    harness.advance(60);
    // The scheduled check at second 60 set the next one for 86460. The user's check at 3660 moves
    // that to 90060, so the count is still 2 at 90059.
    harness.advance(3600);
    updater->checkForUpdates();
    harness.settle();
    ASSERT_EQ(harness.scripted->checks(), 2u);
    harness.advance(86399);
    EXPECT_EQ(harness.scripted->checks(), 2u);
    harness.advance(1);
    EXPECT_EQ(harness.scripted->checks(), 3u);
}

TEST_F(UpdaterTest, AScheduledCheckDueWhileAProbeRunsFollowsItAndKeepsTheSchedule) {
    auto updater = harness.make();
    harness.advance(59);
    updater->checkForUpdateInformation();
    // Only the timers move here. The harness's own advance also runs queued work, and the probe
    // would then be over before the scheduled check came due at second 60.
    harness.timers.advance(1);
    EXPECT_EQ(harness.scripted->checks(), 0u) << "the probe's check has not run yet";
    harness.settle();
    EXPECT_EQ(harness.scripted->checks(), 2u) << "the probe's, then the scheduled one";
    // The delayed check still counts from when it ran, at second 60, so one day later brings
    // exactly one more and the total goes from 2 to 3.
    harness.advance(86400);
    EXPECT_EQ(harness.scripted->checks(), 3u);
}

TEST_F(UpdaterTest, WithoutAutomaticChecksNothingRunsUntilTheUserAsks) {
    harness.automaticChecks = false;
    auto updater = harness.make();
    harness.advance(2 * 86400);
    EXPECT_EQ(harness.scripted->checks(), 0u);
    // No timer is even waiting, so the silence does not depend on how far the clock was moved.
    EXPECT_EQ(harness.timers.pending(), 0u);
}

TEST_F(UpdaterTest, AUserCheckShowsWhatItFound) {
    struct Case {
        const char* name;
        UpdateCheckOutcome outcome;
        bool replaceable;
        UpdateWindowContent shown;
    };
    const std::vector<Case> userCheckCases = {
        {"nothing newer", UpdaterHarness::notFound(), true, {{std::string(UpdateCopy::upToDate)}, false}},
        {"no answer", UpdaterHarness::failed(), true, {{std::string(UpdateCopy::checkFailed)}, false}},
        {"a newer build, folder install",
         UpdaterHarness::found("4100"),
         true,
         {{updaterAvailable4100}, true}},
        {"a newer build, system package",
         UpdaterHarness::found("4100"),
         false,
         {{updaterAvailable4100, std::string(UpdateCopy::cannotUpdateItself)}, false}},
    };
    // Each row has its own harness, since the answer, the installation and the list of windows
    // differ. The folder is declared before the harness and the updater, so it is removed only
    // after both are gone.
    for (const auto& c : userCheckCases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        UpdaterHarness local;
        local.automaticChecks = false;
        if (c.replaceable) {
            local.installation = std::get<FolderInstall>(
                FolderInstall::detect(testing::layOutUpdateTestInstall(root.path(), "4002")));
        }
        local.scripted->answer(c.outcome);
        auto updater = local.make();
        updater->checkForUpdates();
        // The check has been accepted but its work is still queued until the harness settles, so a
        // second one may not start yet.
        EXPECT_FALSE(updater->canCheckForUpdates()) << "a check is running";
        local.settle();
        // Being able to check and having a session are separate states. Once the answer is in, a
        // new check is allowed although the open window still keeps the session going.
        EXPECT_TRUE(updater->canCheckForUpdates());
        ASSERT_EQ(local.windows.size(), 1u);
        EXPECT_EQ(local.windows[0], c.shown);
        EXPECT_TRUE(updater->sessionInProgress()) << "the window shows";
        EXPECT_EQ(local.scripted->downloads(), 0u) << "nothing downloads before the user says so";
        local.lastActions.closed();
        EXPECT_FALSE(updater->sessionInProgress());
    }
}

TEST_F(UpdaterTest, AScheduledFindShowsTheWindowOnlyOnAFolderInstallWithoutAutomaticInstalls) {
    harness.scripted->answer(UpdaterHarness::found("4100"));
    {
        // This updater is destroyed at the end of the block, before the installation is switched,
        // so the single window counted below belongs to the folder install.
        auto systemPackage = harness.make();
        harness.advance(60);
        EXPECT_TRUE(harness.windows.empty());
    }
    makeReplaceable();
    auto folder = harness.make();
    harness.advance(60);
    ASSERT_EQ(harness.windows.size(), 1u);
    EXPECT_EQ(harness.windows[0], (UpdateWindowContent{{updaterAvailable4100}, true}));
    EXPECT_EQ(harness.scripted->downloads(), 0u);
}

TEST_F(UpdaterTest, AScheduledCheckWhileRecordingIsRefusedAndOneRunsOnceItEnds) {
    auto updater = harness.make();
    updater->recordingStateChanged(true);
    harness.advance(60);
    EXPECT_EQ(harness.scripted->checks(), 0u);
    // The refused check never reaches the source, but it still ends as a cycle that carries the
    // refusal code, which is how the refusal can be seen from outside.
    ASSERT_EQ(harness.cycles.size(), 1u);
    EXPECT_EQ(harness.cycles[0],
              (UpdaterHarness::Cycle{CheckKind::scheduled, UpdaterError::checkRefusedCode}));
    EXPECT_EQ(UpdaterError::domain, "ai.brenvale.ruzovired.updates");

    updater->checkForUpdates();
    updater->checkForUpdateInformation();
    harness.settle();
    EXPECT_EQ(harness.scripted->checks(), 1u) << "the user's check runs; the probe waits for it to end";
    // Two probe requests add only one check. The one made during the user's check has not raised
    // the count when the harness settles, and this second one takes it from 1 to 2.
    updater->checkForUpdateInformation();
    harness.settle();
    EXPECT_EQ(harness.scripted->checks(), 2u) << "a probe runs while recording";

    // The end of recording makes up for the refused scheduled check without any timer moving,
    // taking the count from 2 to 3. Settling once more shows that nothing further is owed.
    updater->recordingStateChanged(false);
    harness.settle();
    EXPECT_EQ(harness.scripted->checks(), 3u);
    harness.settle();
    EXPECT_EQ(harness.scripted->checks(), 3u) << "exactly one check follows the end";
}

TEST_F(UpdaterTest, AProbeReportsItsOutcomeOnceAndLeavesTheDelegateReady) {
    struct Case {
        const char* name;
        UpdateCheckOutcome outcome;
        UpdateProbeOutcome reported;
    };
    const std::vector<Case> probeCases = {
        {"found", UpdaterHarness::found("4100"), UpdateProbeOutcome::found},
        {"not found", UpdaterHarness::notFound(), UpdateProbeOutcome::notFound},
        {"failed", UpdaterHarness::failed(), UpdateProbeOutcome::failed},
    };
    for (const auto& c : probeCases) {
        SCOPED_TRACE(c.name);
        UpdaterHarness local;
        local.automaticChecks = false;
        local.scripted->answer(c.outcome);
        auto updater = local.make();
        std::vector<UpdateProbeOutcome> reports;
        // The observer must be in place before the probe starts, because the delegate ignores
        // reports while nobody waits for them.
        updater->relaunchDelegate().probeObserver = [&reports](UpdateProbeOutcome outcome) {
            reports.push_back(outcome);
        };
        updater->checkForUpdateInformation();
        local.settle();
        EXPECT_EQ(reports, std::vector<UpdateProbeOutcome>{c.reported});
        // Observer and outcome must both be empty afterwards. A leftover outcome would win over
        // the next probe's own, as the first report is the one kept.
        EXPECT_FALSE(updater->relaunchDelegate().probeObserver);
        EXPECT_FALSE(updater->relaunchDelegate().probeOutcome);
        EXPECT_TRUE(local.windows.empty()) << "a probe shows nothing";
    }
}

TEST_F(UpdaterTest, TheLastCheckDateIsTheLastCheckThatFoundNothing) {
    harness.automaticChecks = false;
    makeReplaceable();
    auto updater = harness.make();
    EXPECT_FALSE(updater->lastUpdateCheckDate());

    // The source gives its answers in the order they were added, one for each check, so the first
    // check finds nothing, the second fails and the third finds a build.
    harness.scripted->answer(UpdaterHarness::notFound());
    harness.scripted->answer(UpdaterHarness::failed());
    harness.scripted->answer(UpdaterHarness::found("4100"));
    updater->checkForUpdates();
    harness.settle();
    const auto checkedAt = harness.wall;
    EXPECT_EQ(updater->lastUpdateCheckDate(), checkedAt);
    harness.lastActions.closed();

    for (int attempt = 0; attempt < 2; ++attempt) {
        // The clock moves an hour before each check, so a date wrongly taken from one of them
        // would differ from the first.
        harness.advance(3600);
        updater->checkForUpdates();
        harness.settle();
        harness.lastActions.closed();
    }
    EXPECT_EQ(harness.scripted->checks(), 3u);
    EXPECT_EQ(updater->lastUpdateCheckDate(), checkedAt) << "a failed or finding check leaves it";
}

TEST_F(UpdaterTest, EveryKindOfCheckMovesTheLastCheckDateOnlyWhenItFoundNothing) {
    struct Case {
        const char* name;
        std::function<void(Updater&)> check;
        UpdateCheckOutcome outcome;
        bool moves;
    };
    const auto scheduled = [](Updater& updater) { updater.checkInBackground(); };
    const auto user = [](Updater& updater) { updater.checkForUpdates(); };
    const auto probe = [](Updater& updater) { updater.checkForUpdateInformation(); };
    // A user's check that finds nothing needs no row, because every row begins with one.
    const Case cases[] = {
        {"a scheduled check that found nothing", scheduled, UpdaterHarness::notFound(), true},
        {"a scheduled check that failed", scheduled, UpdaterHarness::failed(), false},
        {"a scheduled check that found a build", scheduled, UpdaterHarness::found("4100"), false},
        {"a user's check that failed", user, UpdaterHarness::failed(), false},
        {"a probe that found nothing", probe, UpdaterHarness::notFound(), true},
        {"a probe that failed", probe, UpdaterHarness::failed(), false},
        {"a probe that found a build", probe, UpdaterHarness::found("4100"), false},
    };
    for (const auto& c : cases) {
        UpdaterHarness local;
        local.automaticChecks = false;
        const auto updater = local.make();
        local.scripted->answer(UpdaterHarness::notFound());
        local.scripted->answer(c.outcome);
        // This first check sets a known date. The second comes an hour later, so the date
        // afterwards tells whether it was moved to the new time or left at the first.
        updater->checkForUpdates();
        local.settle();
        local.lastActions.closed();
        const auto firstCheck = local.wall;

        local.advance(3600);
        // The check is started by a direct call, with automatic checks off, so no timer can add
        // one of its own and the count must be exactly 2.
        c.check(*updater);
        local.settle();
        EXPECT_EQ(local.scripted->checks(), 2u) << c.name;
        EXPECT_EQ(updater->lastUpdateCheckDate(), c.moves ? local.wall : firstCheck) << c.name;
        EXPECT_EQ(local.defaults->doubleValue(Updater::lastCheckAtKey).has_value(), true) << c.name;
    }
}

TEST_F(UpdaterTest, TheDateAndTheAutomaticInstallFlagOutliveTheUpdater) {
    harness.automaticChecks = false;
    auto first = harness.make();
    EXPECT_FALSE(first->automaticallyDownloadsUpdates()) << "off by default";
    first->setAutomaticallyDownloadsUpdates(true);
    first->checkForUpdates();
    harness.settle();
    const auto checkedAt = harness.wall;
    // The first updater is gone before the second is made, so the flag and the date can reach the
    // second only through the defaults.
    first.reset();

    EXPECT_EQ(harness.defaults->boolValue(Updater::automaticallyDownloadsKey), true);
    // The key names are fixed here as text, because values already saved under them would no
    // longer be found after a renaming.
    EXPECT_EQ(Updater::automaticallyDownloadsKey, "ai.brenvale.ruzovired.updates.automaticallyDownloads");
    EXPECT_EQ(Updater::lastCheckAtKey, "ai.brenvale.ruzovired.updates.lastCheckAt");
    const auto second = harness.make();
    EXPECT_TRUE(second->automaticallyDownloadsUpdates());
    ASSERT_TRUE(second->lastUpdateCheckDate());
    // The date is stored as a floating point number, and the way there and back can round it, so
    // it is compared to within a millisecond and not exactly.
    EXPECT_LT(std::chrono::abs(*second->lastUpdateCheckDate() - checkedAt), std::chrono::milliseconds(1));
}

TEST_F(UpdaterTest, AStartWithAKeyThatIsNotAnEd25519KeyPrintsWhyAndLeavesNoUpdater) {
    // An Ed25519 public key has 32 bytes, so the first two rows miss that length by one on either
    // side, and the third does not get as far as a length.
    const std::vector<std::pair<const char*, std::string>> badKeyCases = {
        {"31 bytes", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="},
        {"33 bytes", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"not base64", "not a key at all"},
    };
    for (const auto& [name, key] : badKeyCases) {
        SCOPED_TRACE(name);
        // The other entries are filled in, so the message can name the key entry as the one at
        // fault.
        PlistDictionary info = {
            {"CFBundleIdentifier", "ai.brenvale.ruzovired"},
            {"CFBundleShortVersionString", "0.4.2"},
            {"CFBundleVersion", "4002"},
            {"ORVIKAPIBaseURL", "https://api.example.com"},
            {"ORVIKSupabaseURL", "https://auth.example.com"},
            {"ORVIKSupabaseAnonKey", "anon"},
            {"ORVIKUpdateFeedURL", "https://updates.example.com/appcast.xml"},
            {"ORVIKUpdateFeedPublicKey", key},
            {"ORVIKUpdateAutomaticChecks", true},
        };
        std::string standardError;
        // The error text goes to a callback and is gathered in a string that starts empty for each
        // row. Comparing the whole of it, with the line end, also shows that the message is
        // printed once.
        EXPECT_FALSE(Updater::start(
            info, [] {}, [&standardError](std::string_view text) { standardError += text; }));
        EXPECT_EQ(
            standardError,
            "OrvikRuzovired: updater failed to start: Info.plist key ORVIKUpdateFeedPublicKey is not an "
            "Ed25519 public key\n");
        // A failed start must not leave a shared updater behind, neither for callers nor for the
        // next row.
        EXPECT_FALSE(Updater::shared());
    }
}

}  // namespace
}  // namespace ruzovired
