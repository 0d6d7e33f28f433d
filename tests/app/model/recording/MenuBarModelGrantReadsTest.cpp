/*
 * Follows the microphone, call audio and notification grants from the read on a worker to their
 * application on the main thread and the onboarding steps published there. Tests set what a fake
 * sound server probe answers, start a read with refreshPermissionGrants, let the executors run and
 * compare the model's flags with the surfaces the fixture collected. The probe's call counter
 * shows when it was asked, so an unchanged count before a drain proves that the main thread did
 * not ask. The last tests apply the same check to attaching a diagnostics file.
 */
#include "app/model/HaloFlowsFixture.h"
#include "capture/StartedTapLatch.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "capture/doubles/FixedSoundServerProbe.h"
#include "capture/permissions/SystemPermissionInspector.h"
#include "model/ModelFlowMap.h"
#include "model/notices/DesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "notifications/doubles/InMemoryNotificationCentre.h"

namespace ruzovired::testing {
namespace {

// The grants as the running application reads them: through its own flows, over an inspector whose
// sound server the test answers for.
class MenuBarModelGrantReads : public HaloFlowsFixture {
  protected:
    MenuBarModel& buildOverSoundServer(bool reachable) {
        soundServer->setReachable(reachable);
        // The inspector is put in place before buildHalo, so the model is built over this one.
        permissions = std::make_shared<SystemPermissionInspector>(
            soundServer, FixedNotificationAuthorization::forServerPresence(true), tapLatch);
        return buildHalo(true);
    }
    void showPermissionsStep() {
        // Setting the stage publishes nothing by itself; the sync after it shows the step.
        model->flowMap().firstRunOnboarding().onboarding().stage = HaloOnboardingFlow::Stage::permissions();
        model->flowMap().firstRunOnboarding().sync();
    }
    // The grants of every permissions step published so far, oldest first.
    std::vector<OnboardingGrants> publishedGrants() const {
        std::vector<OnboardingGrants> grants;
        for (const auto& surface : surfaces) {
            // An entry is empty when the halo was cleared, and a step such as sign-in may carry no
            // grants; both are passed over. What remains is a history, so tests can count
            // publications as well as read the latest.
            const auto* onboarding = surface ? surface->get<HaloOnboarding>() : nullptr;
            if (onboarding && onboarding->step.grants())
                grants.push_back(*onboarding->step.grants());
        }
        return grants;
    }

    std::shared_ptr<FixedSoundServerProbe> soundServer = std::make_shared<FixedSoundServerProbe>(false);
    StartedTapLatch tapLatch;
};

TEST_F(MenuBarModelGrantReads, TheSoundServerIsAskedOnAWorkerAndEachGrantPublishesItsOwnStepOnTheMainThread) {
    buildOverSoundServer(true);
    showPermissionsStep();
    ASSERT_FALSE(model->microphoneGranted());
    // Showing the step may already have published grants, so later counts are taken relative to
    // this one.
    const auto before = publishedGrants().size();

    model->refreshPermissionGrants();
    EXPECT_EQ(soundServer->asked(), 0) << "nothing is asked on the main thread";
    // The two drains are kept apart to separate the stages: after the first the probe has been
    // asked but the model is unchanged, and only the second applies the answer.
    background->drain();
    EXPECT_GT(soundServer->asked(), 0);
    EXPECT_FALSE(model->microphoneGranted()) << "the answer is applied on the main thread";
    main->drain();

    EXPECT_TRUE(model->microphoneGranted());
    EXPECT_TRUE(model->systemAudioGranted());
    EXPECT_EQ(model->systemAudioAuthorization(), AudioCaptureAuthorization::authorized);
    const auto grants = publishedGrants();
    ASSERT_EQ(grants.size(), before + 2) << "the microphone's step, then the call audio's";
    // The microphone turns true while the call audio row still reads allow; the next entry turns
    // that row to granted. Applying both in one step would add one entry instead of two.
    EXPECT_EQ(grants[before], (OnboardingGrants{true, OnboardingCallAudioRow::allow, false}));
    EXPECT_EQ(grants[before + 1], (OnboardingGrants{true, OnboardingCallAudioRow::granted, false}));

    model->refreshPermissionGrants();
    settle();
    EXPECT_EQ(publishedGrants().size(), before + 2) << "the same grants read again publish nothing";
}

TEST_F(MenuBarModelGrantReads, AllowOnARefusedMicrophoneShowsItGrantedOnceTheSoundServerAccepts) {
    // The grants flow gets the same probe as the inspector, so one setReachable call changes the
    // answer for both.
    permissionGrants.emplace(soundServer, std::nullopt, tapLatch);
    buildOverSoundServer(false);
    showPermissionsStep();
    model->refreshPermissionGrants();
    settle();
    ASSERT_FALSE(model->microphoneGranted());
    EXPECT_EQ(model->systemAudioAuthorization(), AudioCaptureAuthorization::denied);

    // The first read found no server and left call audio denied. No refresh follows here, so
    // grantMicrophone must itself bring the new grants to the model and the published step.
    soundServer->setReachable(true);
    model->flowMap().permissionGrants().grantMicrophone();
    settle();

    EXPECT_TRUE(model->microphoneGranted());
    ASSERT_FALSE(publishedGrants().empty());
    EXPECT_TRUE(publishedGrants().back().microphone);
    EXPECT_EQ(publishedGrants().back().callAudio, OnboardingCallAudioRow::granted);
}

TEST_F(MenuBarModelGrantReads, GrantsReadUnchangedStillMoveAPairedSignInStepOnToPermissions) {
    // This inspector reports no microphone and an unknown call audio state, so the read brings no
    // new grant that could cause a publication.
    permissions = std::make_shared<FixedPermissionInspector>(false, AudioCaptureAuthorization::unknown);
    buildHalo(true);
    // The stage is set without a sync: only the read's own syncs can show it.
    model->flowMap().firstRunOnboarding().onboarding().stage = HaloOnboardingFlow::Stage::signIn();
    ASSERT_TRUE(publishedGrants().empty());

    model->refreshPermissionGrants();
    settle();

    EXPECT_EQ(model->flowMap().firstRunOnboarding().onboarding().stage,
              HaloOnboardingFlow::Stage::permissions());
    // Exactly one step: the move to permissions is shown even though no grant changed, and it is
    // not published twice.
    EXPECT_EQ(publishedGrants().size(), 1u);
}

TEST_F(MenuBarModelGrantReads, TheNotificationGrantIsReadOnlyOnceNoticesCanBePlaced) {
    using State = NotificationAuthorizationState;
    const struct {
        const char* name;
        bool noticesPlaceable;
        State atStart;
        State atRead;
        bool granted;
    } cases[] = {
        {"placeable, granted since the start", true, State::denied, State::granted, true},
        {"placeable, withdrawn since the start", true, State::granted, State::denied, false},
        {"not placeable: the start's answer stays", false, State::denied, State::granted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        // Drops the surfaces collected from the previous case's model.
        surfaces.clear();
        buildOverSoundServer(true);
        const auto server = std::make_shared<FixedNotificationAuthorization>(c.atStart);
        NotificationHooks hooks;
        hooks.authorization = server;
        // Without a placer and an answer route no notification coordinator exists, and a later
        // read then leaves the notification grant alone.
        if (c.noticesPlaceable) {
            hooks.placer = std::make_shared<InMemoryNotificationCentre>();
            hooks.routeAnswers = [](NoticeAnswerHandler) {};
        }
        model->flowMap().desktopNotices().start(hooks);
        settle();
        ASSERT_EQ(model->flows().hasNotificationCoordinator(), c.noticesPlaceable);
        ASSERT_EQ(model->notificationsGranted(), c.atStart == State::granted);

        // Changed only after the start has stored its answer, so the model can learn of it only by
        // reading again. In the last case the server moves from denied to granted and the model
        // still reports false.
        server->setState(c.atRead);
        model->refreshPermissionGrants();
        settle();
        EXPECT_EQ(model->notificationsGranted(), c.granted);
        EXPECT_TRUE(model->microphoneGranted()) << "the sound server's grants are read either way";
    }
}

// The first event of the diagnostics file is the grants as the launch found them, read off the
// main thread; a launch without a file asks nothing.
TEST_F(MenuBarModelGrantReads, TheDiagnosticsFileStartsWithTheGrantsAsTheLaunchFoundThem) {
    struct Case {
        const char* name;
        bool reachable;
        LogEvent::Permissions recorded;
    };
    const Case cases[] = {
        {"a sound server that answers", true, {AudioCaptureAuthorization::authorized, true}},
        {"no sound server", false, {AudioCaptureAuthorization::denied, false}},
    };
    buildOverSoundServer(true);
    for (const auto& c : cases) {
        // Set before the file is attached. The same model serves both cases, so the second event
        // must come from a new read: a kept answer would record authorized where denied is
        // expected.
        soundServer->setReachable(c.reachable);
        // The probe's counter carries on from the case before, so only its change across the
        // attachment matters.
        const auto asked = soundServer->asked();
        const auto file = std::make_shared<RecordingEventLog>();
        model->attachEventLogFile(file);
        EXPECT_EQ(soundServer->asked(), asked) << c.name << ": nothing is asked on the main thread";
        settle();
        const auto events = file->events();
        ASSERT_EQ(events.size(), 1U) << c.name;
        // Gives null when the first event is of another kind, and the assertion then prints that
        // kind.
        const auto* permissions = std::get_if<LogEvent::Permissions>(&events[0].payload());
        ASSERT_NE(permissions, nullptr) << c.name << ": " << events[0].kind();
        EXPECT_EQ(*permissions, c.recorded) << c.name;
    }
}

TEST_F(MenuBarModelGrantReads, ALaunchWithoutADiagnosticsFileAsksTheSoundServerNothing) {
    buildOverSoundServer(true);
    const auto asked = soundServer->asked();
    model->attachEventLogFile(nullptr);
    // Lets any queued work run first, so the unchanged count also rules out a read posted for
    // later.
    settle();
    EXPECT_EQ(soundServer->asked(), asked);
}

}  // namespace
}  // namespace ruzovired::testing
