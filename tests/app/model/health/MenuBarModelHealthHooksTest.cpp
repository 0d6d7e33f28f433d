/*
 * Checks how changes in recording health reach the menu bar model: its state, the recording pill,
 * the meters, the last error and the desktop notices. A test sets a state on the shared health
 * runtime, or calls a health hook directly, and then reads the model. Changes made through the
 * runtime arrive by way of the executors, so settle must run before the model is read. The capture
 * session is a fake whose running flag and current item the tests set themselves.
 */
#include "app/model/ModelTestFixture.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/ModelFlowMap.h"
#include "model/health/RecordingHealthHooks.h"
#include "model/notices/DesktopNotices.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {
namespace {

// The model over a real health runtime whose state the test sets; its hooks post to the main thread.
class MenuBarModelHealthHooks : public ModelTestFixture {
  protected:
    // The work queued by start is drained before the session and meeting id are set, so the
    // recording is put on a model that has finished starting. The runtime is shared with the
    // fixture, which lets tests change its state later.
    MenuBarModel& buildRecording(std::optional<std::string> meetingId = "m-1") {
        pairKeyring();
        auto deps = dependencies();
        deps.healthRuntime = health;
        deps.uptimeSeconds = [this] { return uptime; };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        background->drain();
        main->drain();
        session = std::make_shared<FakeCaptureSession>();
        session->running = true;
        model->setRecordingSession(session);
        model->setRecordingMeetingId(std::move(meetingId));
        return *model;
    }
    // Until neither executor has work: a main-thread task may hand work to a worker and back.
    void settle() {
        // The sum runs both drains on every pass, where a short-circuiting test could skip one.
        // The loop ends only after a pass in which both report no work, so a task that hands work
        // to the other executor is followed through.
        while (background->drain() + main->drain() > 0) {
        }
    }
    std::optional<HaloRecording> pill() const {
        const auto surface = model->haloSurface();
        const auto* recording = surface ? surface->get<HaloRecording>() : nullptr;
        return recording ? std::optional(*recording) : std::nullopt;
    }

    // The clock and the tick scheduler are manual, so the state changes when a test changes it and
    // not with real time.
    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    std::shared_ptr<FakeCaptureSession> session;
    double uptime = 100;
};

TEST_F(MenuBarModelHealthHooks, EachHealthStateSetsTheMenuStateAndThePillsFlags) {
    const struct {
        const char* name;
        std::function<void(RecordingHealth&)> go;
        MenuBarState state;
        bool pill;
        std::optional<SilentChannelAlert::Channel> silent;
        std::optional<HealthReason> degraded;
    } cases[] = {
        {"recording, healthy", [](RecordingHealth& h) { h.goRecording(5, {}); }, MenuBarState::recording,
         true, std::nullopt, std::nullopt},
        {"paused", [](RecordingHealth& h) { h.goPaused(6); }, MenuBarState::recording, true, std::nullopt,
         std::nullopt},
        {"both channels silent",
         [](RecordingHealth& h) {
             // With both channels silent the pill names them, although the microphone is silent
             // too: it has room for one channel, and me shows only when it is the sole silent one.
             h.goRecording(7, {HealthReason::systemChannelSilent, HealthReason::micChannelSilent});
         },
         MenuBarState::recording, true, SilentChannelAlert::Channel::them, std::nullopt},
        {"the microphone silent",
         [](RecordingHealth& h) { h.goRecording(8, {HealthReason::micChannelSilent}); },
         MenuBarState::recording, true, SilentChannelAlert::Channel::me, std::nullopt},
        {"only amber reasons", [](RecordingHealth& h) { h.goRecording(9, {HealthReason::diskLow}); },
         MenuBarState::recording, true, std::nullopt, std::nullopt},
        {"a re-tap of the output device",
         [](RecordingHealth& h) { h.goRecording(10, {HealthReason::retappingOutputDevice}); },
         MenuBarState::recording, true, std::nullopt, HealthReason::retappingOutputDevice},
        {"the kill switch while the session runs",
         [](RecordingHealth& h) {
             // Two reasons are given at once. The organization's switch decides both the menu
             // state and the pill's reason, ahead of diskExhausted, which alone gives the problem
             // state in the next case.
             h.goProblem({HealthReason::recordingDisabledByOrg, HealthReason::diskExhausted});
         },
         MenuBarState::killSwitch, true, std::nullopt, HealthReason::recordingDisabledByOrg},
        {"another problem", [](RecordingHealth& h) { h.goProblem({HealthReason::diskExhausted}); },
         MenuBarState::problem, true, std::nullopt, HealthReason::diskExhausted},
        {"idle", [](RecordingHealth& h) { h.goIdle(); }, MenuBarState::idle, false, std::nullopt,
         std::nullopt},
    };
    auto& built = buildRecording();
    built.setMeetings(
        MeetingListState::checked({UpcomingMeetingRow{.meetingExternalId = "m-1", .title = "Standup"}}));
    // All cases run on one model, so each also checks that the flags of the case before are
    // cleared. For example, the disk-low case must remove the silent channel me set just before
    // it.
    for (const auto& c : cases) {
        c.go(*health->health());
        settle();
        EXPECT_EQ(built.state(), c.state) << c.name;
        ASSERT_EQ(pill().has_value(), c.pill) << c.name;
        if (!c.pill)
            continue;
        EXPECT_EQ(pill()->title, "Standup") << c.name;
        EXPECT_EQ(pill()->silentChannel, c.silent) << c.name;
        EXPECT_EQ(pill()->degradedReason, c.degraded) << c.name;
    }
}

TEST_F(MenuBarModelHealthHooks, MetersFollowOnlyARecordingPanelAndAPauseClearsThem) {
    auto& built = buildRecording();
    health->health()->goRecording(1, {});
    settle();
    built.flowMap().healthHooks().levelsDidArrive(ChannelLevelSnapshot{0.5f, 0.25f, true});
    ASSERT_TRUE(built.meters().has_value());

    health->health()->goPaused(2);
    settle();
    EXPECT_FALSE(built.meters().has_value()) << "a paused panel clears the meter";
    // Time moves on by a second, so that the pause, and not an unchanged uptime, is what keeps the
    // second reading out.
    uptime += 1;
    built.flowMap().healthHooks().levelsDidArrive(ChannelLevelSnapshot{0.5f, 0.25f, true});
    EXPECT_FALSE(built.meters().has_value()) << "levels while paused change nothing";
}

TEST_F(MenuBarModelHealthHooks, APillWithoutAFeedRowKeepsItsTitleOrSaysRecordingTheFirstTime) {
    auto& built = buildRecording("m-unknown");
    health->health()->goRecording(1, {});
    settle();
    ASSERT_TRUE(pill().has_value());
    EXPECT_EQ(pill()->title, "Recording");

    // Puts a title on the pill that no meeting row supplies. The next health change builds the
    // pill again and must carry this title over; the default "Recording" is used only when there
    // is no earlier pill to take one from.
    built.setHaloSurface(
        HaloSurface(HaloRecording{.meetingExternalId = "m-unknown", .title = "Earlier title"}));
    health->health()->goRecording(2, {HealthReason::micChannelSilent});
    settle();
    EXPECT_EQ(pill()->title, "Earlier title");
}

TEST_F(MenuBarModelHealthHooks, WhenTheSessionEndsAWaitingClassifyCardTakesThePillsPlace) {
    auto& built = buildRecording();
    health->health()->goRecording(1, {});
    settle();
    ASSERT_TRUE(pill().has_value());
    // The card's contents do not matter here, only its identity.
    const auto holder = std::make_shared<std::string>("card");
    // The aliasing constructor shares ownership of the string but yields a ClassifyCard pointer to
    // it. No ClassifyCard exists there, so code reached from this test may pass the pointer on or
    // compare it, but must not read through it.
    const auto card = std::shared_ptr<ClassifyCard>(holder, reinterpret_cast<ClassifyCard*>(holder.get()));
    built.setPendingClassification(card);

    // The session stops before the state goes idle, so the hook that runs in settle already finds
    // it ended.
    session->running = false;
    health->health()->goIdle();
    settle();
    const auto surface = built.haloSurface();
    ASSERT_TRUE(surface.has_value());
    const auto* classify = surface->get<HaloClassify>();
    ASSERT_NE(classify, nullptr);
    EXPECT_EQ(classify->card, card);
}

TEST_F(MenuBarModelHealthHooks, ARunawayStopSaysWhetherTheAudioWasKept) {
    const struct {
        const char* name;
        bool finalize;
        const char* sentence;
    } cases[] = {
        {"finalized", true, "Recording stopped automatically after 8 hours — the audio was kept."},
        {"not finalized", false,
         "Recording stopped automatically after 8 hours, but the recording could not be saved."},
    };
    auto& built = buildRecording();
    std::vector<bool> noticed;
    for (const auto& c : cases) {
        auto& store = *built.flowMap().serverStack().recordingStore();
        const auto id = store.begin("m-1", "Standup").id;
        const std::vector<std::uint8_t> audio(64, 1);
        store.appendChannel(RecordingChannel::me, id, audio);
        // 28,800 s is 8 x 3600, the 8 hours named in the sentence. Both cases store the same 64
        // bytes of audio, so finalizing is the only difference, and without it the audio does not
        // count as kept.
        if (c.finalize)
            store.finalize(id, 28'800);
        session->currentItemId = id;
        NotificationHooks hooks;
        hooks.placeRunawayStopNotice = [&](bool kept) { noticed.push_back(kept); };
        built.flowMap().desktopNotices().start(std::move(hooks));
        flows->calls.clear();

        built.flowMap().healthHooks().autoStopRunaway();
        settle();
        EXPECT_EQ(flows->calls, std::vector<std::string>{"stopRecording runaway"}) << c.name;
        EXPECT_EQ(built.lastError(), c.sentence) << c.name;
        ASSERT_FALSE(noticed.empty()) << c.name;
        EXPECT_EQ(noticed.back(), c.finalize) << c.name;
    }
}

// The comparison is with the whole list, so the withdrawal must happen exactly once for the
// session, with this prefix as its argument.
TEST_F(MenuBarModelHealthHooks, TheEndOfASessionWithdrawsItsBothSilentNotices) {
    buildRecording();
    std::vector<std::string> withdrawn;
    NotificationHooks hooks;
    hooks.withdrawBothSilentNotices = [&](const std::string& prefix) { withdrawn.push_back(prefix); };
    model->flowMap().desktopNotices().start(std::move(hooks));
    health->sessionDidStart(std::nullopt, false);
    health->sessionDidEnd();
    settle();
    EXPECT_EQ(withdrawn, std::vector<std::string>{"orvik.health.bothSilent."});
}

TEST_F(MenuBarModelHealthHooks, TheKillSwitchAndAnExpiredSignInBecomeExternalReasonsInTheirOrder) {
    auto& built = buildRecording();
    // The expired sign-in is set first, yet the kill switch's reason is expected first, so the
    // order of the reasons does not follow the order in which the flags were set. The sync takes
    // effect before it returns, so nothing is settled here.
    built.setSessionExpired(true);
    built.setKillSwitchOn(true);
    health->sessionDidStart(std::nullopt, false);
    built.flowMap().healthHooks().syncExternalReasons();
    EXPECT_EQ(
        health->health()->state().reasons(),
        (std::vector<HealthReason>{HealthReason::recordingDisabledByOrg, HealthReason::repairRequired}));
}

}  // namespace
}  // namespace ruzovired::testing
