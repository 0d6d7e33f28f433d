/*
 * Tests notifications and refused menu presses through a whole MenuBarModel. The first group
 * watches the permission travel from the authorization double to the model's grant flag and to the
 * health state, where a missing permission is a reason that can be added and removed. The second
 * group fires the actions of a Halo menu table and checks where a refusal ends up: on a card in
 * the Halo, in a notice, or in the reopened menu. In both groups queued work runs only when a test
 * drains it.
 */
#include <thread>

#include "app/model/ModelTestFixture.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "common/Patience.h"
#include "common/ScopedEnvironment.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "menubar/HaloMenuActions.h"
#include "model/HaloMenuActionsTable.h"
#include "model/ModelFlowMap.h"
#include "model/health/RecordingHealthHooks.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/notices/DesktopNotices.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelNotifications : public ModelTestFixture {
  protected:
    // The health runtime has to be in the dependencies before the model is constructed. The
    // fixture keeps its own handle to it, so the tests read the same health state that the model
    // changes.
    MenuBarModel& buildWithHealth() {
        auto deps = dependencies();
        deps.healthRuntime = health;
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        return *model;
    }
    // Worker first, then main: an authorization answer is read on the one and applied on the
    // other.
    void settle() {
        background->drain();
        main->drain();
    }
    bool missingReasonShown() const {
        const auto reasons = health->health()->state().reasons();
        return std::find(reasons.begin(), reasons.end(), HealthReason::notificationPermissionMissing) !=
               reasons.end();
    }

    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    // Begins as an absent server. The notices hold the same object, so a later setState() changes
    // what their next reading returns.
    std::shared_ptr<FixedNotificationAuthorization> server =
        FixedNotificationAuthorization::forServerPresence(false);
};

// Shows that the permission is not decided once at the start: after the server appears, a refresh
// alone turns the grant on and removes the health reason.
TEST_F(MenuBarModelNotifications, WithoutAServerNoticesAreDeniedUntilOneStartsWithoutARestart) {
    auto& built = buildWithHealth();
    // Set to true first, so that the false below can only come from the server's answer.
    built.setNotificationsGranted(true);
    built.flowMap().desktopNotices().start({{}, server});
    settle();
    EXPECT_FALSE(built.notificationsGranted());
    EXPECT_TRUE(missingReasonShown());

    server->setState(NotificationAuthorizationState::granted);
    built.flowMap().desktopNotices().refreshAuthorization();
    settle();
    EXPECT_TRUE(built.notificationsGranted());
    EXPECT_FALSE(missingReasonShown());
    // The missing permission was the only reason, so removing it has to bring the state back to
    // Idle and not leave an empty list of reasons.
    EXPECT_TRUE(health->health()->state().is<RecordingHealthState::Idle>());
}

TEST_F(MenuBarModelNotifications, GrantingWithoutAServerOpensTheNotificationSettingsAndReadsTheGrantsAgain) {
    const auto marker = dataHome.path() / "notification-settings-opened";
    // Touching a marker file takes the place of the settings program, so the launch can be seen on
    // disk.
    notificationSettings = SettingsLauncher{"/usr/bin/touch", {marker.string()}};
    auto& built = buildWithHealth();

    built.flowMap().desktopNotices().grant();
    EXPECT_EQ(background->pending(), 0u) << "nothing before the notices started";

    built.flowMap().desktopNotices().start({{}, server});
    settle();
    built.flowMap().desktopNotices().grant();
    settle();
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    // The launched program runs as its own process, so the file may appear some time after the
    // executors are empty. The wait ends as soon as it exists, or at the deadline, and the check
    // below then decides.
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(std::filesystem::exists(marker));
    // Exactly one refresh: the grant made before the start must not have caused one.
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
}

// Revocation, a runaway or disk-full stop and a folder fallback must reach the user even when the
// notices of an earlier run cannot be kept track of; only the notification server tells whether
// notices are allowed, so nothing claims they are off before it answers.
TEST_F(MenuBarModelNotifications, WithoutAStateFolderEveryNoticeHookIsStillInstalled) {
    // With neither HOME nor XDG_STATE_HOME set, no state folder can be derived from the
    // environment.
    ScopedEnvironment environment;
    environment.set("HOME", std::nullopt);
    environment.set("XDG_STATE_HOME", std::nullopt);
    auto& built = buildWithHealth();

    built.startSystemNotifications();
    // Checked before settle(), while the authorization has not been read and applied yet. A reason
    // shown at this point would be a guess.
    EXPECT_FALSE(missingReasonShown()) << "the notification server has not been asked yet";
    EXPECT_FALSE(logs.contains("notifications not started"));
    settle();

    const auto& notices = built.flowMap().desktopNotices();
    EXPECT_TRUE(notices.started());
    const auto& hooks = notices.hooks();
    EXPECT_TRUE(hooks.placeRevocationNotice);
    EXPECT_TRUE(hooks.placeRunawayStopNotice);
    EXPECT_TRUE(hooks.placeWriteFailureStopNotice);
    EXPECT_TRUE(hooks.placeStorageUnavailableStopNotice);
    EXPECT_TRUE(hooks.placeRecordingsFolderNotice);
    EXPECT_TRUE(hooks.placeBothSilentNotice);
}

// A reason is either present or not; it is not counted. Adding it twice and removing it once
// therefore ends in Idle, and removing one that was never added changes nothing.
TEST_F(MenuBarModelNotifications, AddingAReasonTwiceKeepsOneAndRemovingTheLastOneLeavesIdle) {
    auto& built = buildWithHealth();
    built.flowMap().healthHooks().applyReason(HealthReason::notificationPermissionMissing, false);
    EXPECT_TRUE(health->health()->state().is<RecordingHealthState::Idle>());
    built.flowMap().healthHooks().applyReason(HealthReason::notificationPermissionMissing, true);
    built.flowMap().healthHooks().applyReason(HealthReason::notificationPermissionMissing, true);
    EXPECT_EQ(health->health()->state().reasons(),
              std::vector<HealthReason>{HealthReason::notificationPermissionMissing});
    built.flowMap().healthHooks().applyReason(HealthReason::notificationPermissionMissing, false);
    EXPECT_TRUE(health->health()->state().is<RecordingHealthState::Idle>());
}

class HaloMenuActionsRefusal : public ModelTestFixture {
  protected:
    // Builds the table as a menu would, with the meeting ids it was opened on; without ids it is
    // the table of the keyboard chord. Each call installs the notice placer again, and `notices`
    // gathers across calls, so the tests compare running totals.
    HaloMenuActions table(MenuBarModel& built, std::optional<std::string> armed = std::nullopt,
                          std::optional<std::string> gate = std::nullopt) {
        built.statusMenu().setPlaceRefusedPressNotice(
            [this](const std::string& title, const std::string& sentence) {
                notices.push_back(title + " | " + sentence);
            });
        // The status item opens its menu on the next turn of the loop.
        return haloMenuActions(
            built.statusMenu(), [this] { main->post([this] { ++menuOpenings; }); }, armed, std::nullopt,
            gate);
    }
    std::vector<std::string> notices;
    int menuOpenings = 0;
};

// Used both as the error the refused flow sets and as the text expected on the notice or the card,
// so the sentence must arrive unchanged.
constexpr const char* refusalPausedSentence =
    "Recording is paused for your organization — ask an admin to re-enable it.";

// The consent gate occupies the Halo, so the refusal cannot be put on a card there. With
// notifications granted it becomes a notice; without them the menu opens instead. The gate must
// still be showing after both presses.
TEST_F(HaloMenuActionsRefusal, RecordNowUnderTheKillSwitchWhileTheGateShowsIsReportedByNoticeOrMenu) {
    auto& built = build();
    // The call in progress cannot be recorded: the organization paused recording.
    flows->refuseRecordNow = [&built] { built.setLastError(refusalPausedSentence); };
    flows->adhocRefusal = refusalPausedSentence;
    HaloConsent gate;
    gate.meetingExternalId = "m-1";
    gate.answersConsentGate = true;
    built.setHaloSurface(HaloSurface(gate));

    built.setNotificationsGranted(true);
    table(built).onRecordNow();
    EXPECT_EQ(notices, std::vector<std::string>{std::string("Orvik didn't start recording | ") +
                                                refusalPausedSentence});

    // The count of notices stays at 1 from the first press, which shows that the second went to
    // the menu only.
    built.setNotificationsGranted(false);
    table(built).onRecordNow();
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(menuOpenings, 0) << "the action returns before the menu opens";
    main->drain();
    EXPECT_EQ(menuOpenings, 1);
    EXPECT_EQ(built.haloSurface(), std::optional(HaloSurface(gate))) << "the gate keeps its place";
}

// With nothing in the Halo, or only a call offer, the refusal is written on the call-consent card,
// so neither a notice nor the menu is needed. A card that replaces an offer keeps the offer's call
// id, platform and during-meeting flag.
TEST_F(HaloMenuActionsRefusal, RecordNowUnderTheKillSwitchWithTheHaloFreeShowsTheSentenceOnTheCallCard) {
    auto& built = build();
    flows->refuseRecordNow = [&built] { built.setLastError(refusalPausedSentence); };
    flows->adhocRefusal = refusalPausedSentence;
    built.setNotificationsGranted(true);
    const auto callId = *Uuid::parse("1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F");
    const struct {
        const char* name;
        std::optional<HaloSurface> shown;
        bool fromOffer;
    } cases[] = {
        {"nothing shows", std::nullopt, false},
        {"a call offer shows", HaloSurface(HaloCallOffer{callId, ConferencingPlatform::zoom, true}), true},
    };
    for (const auto& c : cases) {
        // Each case sets the surface itself, which also takes away the card left by the case
        // before.
        built.setHaloSurface(c.shown);
        table(built).onRecordNow();
        main->drain();
        const auto surface = built.haloSurface();
        ASSERT_TRUE(surface.has_value()) << c.name;
        // Null when the surface is of another kind, so this has to be asserted before the card is
        // read.
        const auto* card = surface->get<HaloCallConsent>();
        ASSERT_NE(card, nullptr) << c.name;
        EXPECT_EQ(card->refusal, refusalPausedSentence) << c.name;
        EXPECT_EQ(card->fromOffer, c.fromOffer) << c.name;
        if (c.fromOffer) {
            EXPECT_EQ(card->callId, callId);
            EXPECT_EQ(card->platform, ConferencingPlatform::zoom);
            EXPECT_TRUE(card->duringMeeting);
        }
    }
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(menuOpenings, 0);
}

// An error from earlier is already in the model. A press that starts, or that is turned down
// without a new sentence, must not pass that old text off as its own refusal.
TEST_F(HaloMenuActionsRefusal, RecordNowThatStartsOrHasNothingToSayReportsNothing) {
    auto& built = build();
    built.setNotificationsGranted(true);
    built.setLastError("an older error");
    const struct {
        const char* name;
        bool starts;
    } cases[] = {
        {"the call-consent card opened", true},
        {"only a recording already running stands in the way", false},
    };
    for (const auto& c : cases) {
        flows->recordNowAnswer = c.starts;
        table(built).onRecordNow();
        main->drain();
        EXPECT_TRUE(notices.empty()) << c.name;
        EXPECT_EQ(menuOpenings, 0) << c.name;
    }
}

// Answers the consent gate in four situations on one model: with no meeting asked about, with a
// meeting that is no longer pending, with another card in the way, and with the Halo free.
TEST_F(HaloMenuActionsRefusal, AMenuActingOnAMeetingThatMovedSaysSoAndTheChordsTableHasNoMeeting) {
    auto& built = build();
    built.setNotificationsGranted(true);

    const auto chord = table(built);
    chord.onRecordMeeting();
    chord.onAnswerConsentGate();
    chord.onSkipMeeting();
    chord.onUnskipMeeting();
    EXPECT_FALSE(built.lastError()) << "no meeting was asked about, so none moved";
    EXPECT_FALSE(built.haloSurface());
    EXPECT_TRUE(notices.empty());

    // The menu names "m-1" but no consent is pending, so the gate it showed is gone and the press
    // is refused with the menu-changed sentence.
    table(built, std::nullopt, "m-1").onAnswerConsentGate();
    EXPECT_EQ(built.lastError(), menuChangedSentence);
    EXPECT_EQ(notices,
              std::vector<std::string>{std::string("Orvik didn't start recording | ") + menuChangedSentence});

    RuzoviredMeeting meeting;
    meeting.externalId = "m-1";
    // Now "m-1" really is pending, but the card of "m-2" fills the Halo. The press must not
    // replace that card and says that the question will come back.
    built.setPendingConsent(meeting);
    HaloConsent otherCard;
    otherCard.meetingExternalId = "m-2";
    built.setHaloSurface(HaloSurface(otherCard));
    table(built, std::nullopt, "m-1").onAnswerConsentGate();
    EXPECT_EQ(built.lastError(), "Orvik will ask again when this card closes.");
    EXPECT_EQ(built.haloSurface(), std::optional(HaloSurface(otherCard))) << "another card keeps its place";

    // With the Halo cleared the same press succeeds and opens the card for "m-1", marked as
    // answering the gate.
    built.setHaloSurface(std::nullopt);
    table(built, std::nullopt, "m-1").onAnswerConsentGate();
    const auto gate = built.haloSurface();
    ASSERT_TRUE(gate && gate->get<HaloConsent>());
    EXPECT_TRUE(gate->get<HaloConsent>()->answersConsentGate);
    EXPECT_EQ(gate->get<HaloConsent>()->meetingExternalId, "m-1");
    // One notice came from the first refused press and one more from the two presses after it, so
    // the successful one added nothing to a refusal already told.
    EXPECT_EQ(notices.size(), 2u);
}

// Each row has to ask for its own pane and open the window as well; the pane is read after each
// press, the openings are counted over all three.
TEST_F(HaloMenuActionsRefusal, TheSettingsRowsRequestTheirPanes) {
    int opened = 0;
    // The comma expression counts the opening and then returns true. It is assigned before
    // build(), so it is in place when the model is made.
    openSettingsWindow = [&](MenuBarModel&) { return ++opened, true; };
    auto& built = build();
    const auto actions = table(built);
    const struct {
        const char* name;
        std::function<void()> fire;
        SettingsPane pane;
    } cases[] = {
        {"meetings row", actions.onOpenMeetings, SettingsPane::meetings},
        {"settings row", actions.onOpenSettings, SettingsPane::general},
        {"notification settings action", [&] { actions.onOpenSettingsPane(SettingsPane::notifications); },
         SettingsPane::notifications},
    };
    for (const auto& c : cases) {
        c.fire();
        EXPECT_EQ(built.settingsPane(), c.pane) << c.name;
    }
    EXPECT_EQ(opened, 3);
}

}  // namespace
}  // namespace ruzovired::testing
