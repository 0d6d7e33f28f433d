/*
 * Tests the permission grants flow by itself, without a whole model. Reads and requests go to the
 * background executor, and their results are queued for the main executor, where they reach the
 * scripted model or ask for another read. Both executors run only when drained, so a test can look
 * between the two hops and see that nothing is published too early. The scripted model records its
 * calls in order, and most checks compare against that list or count what was asked of the model's
 * flows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/doubles/FixedNotificationAuthorization.h"
#include "capture/doubles/FixedPermissionInspector.h"
#include "common/LogCapture.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedPermissionGrantsModel.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;

// The grants on their own, over a scripted model: the worker and the main thread are drained by
// hand, so that what each side does shows apart.
class PermissionGrantsFlowTest : public ::testing::Test {
  protected:
    // Complete enough to build a flow, but with no grants and an empty audio request, so by
    // default there is nothing to ask with. Tests that need a request fill it in.
    PermissionGrantsFlow::Dependencies dependencies() {
        return PermissionGrantsFlow::Dependencies{.mainExecutor = main,
                                                  .background = background,
                                                  .flows = flows,
                                                  .eventLog = eventLog,
                                                  .inspector = inspector,
                                                  .grants = std::nullopt,
                                                  .systemAudioRequest = {}};
    }
    // The flow works on the fixture's own model, so a test sees its changes directly and can reset
    // it by assignment.
    std::shared_ptr<PermissionGrantsFlow> build(PermissionGrantsFlow::Dependencies deps) {
        return std::make_shared<PermissionGrantsFlow>(std::move(deps), model);
    }
    std::shared_ptr<PermissionGrantsFlow> build() { return build(dependencies()); }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<EventLogRelay> eventLog = std::make_shared<EventLogRelay>();
    // Grants both microphone and call audio, so a read turns both on unless a test replaces the
    // inspector before building.
    std::shared_ptr<const PermissionInspector> inspector =
        std::make_shared<FixedPermissionInspector>(true, AudioCaptureAuthorization::authorized);
    ScriptedPermissionGrantsModel model;
};

TEST_F(PermissionGrantsFlowTest, EachMissingCollaboratorIsRefusedAtConstruction) {
    const struct {
        const char* name;
        // Each case removes one collaborator from an otherwise complete set, so the exception can
        // only be due to that one.
        void (*drop)(PermissionGrantsFlow::Dependencies&);
    } cases[] = {
        {"main executor", [](auto& deps) { deps.mainExecutor.reset(); }},
        {"background executor", [](auto& deps) { deps.background.reset(); }},
        {"model's operations", [](auto& deps) { deps.flows.reset(); }},
        {"event log", [](auto& deps) { deps.eventLog.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(build(std::move(deps)), std::invalid_argument);
    }
    // The control: the untouched set builds, although its grants and audio request are empty.
    // Those two are optional.
    EXPECT_NO_THROW(build());
}

TEST_F(PermissionGrantsFlowTest, AReadPublishesOnTheMainThreadWithOneOnboardingSyncPerGrant) {
    using State = NotificationAuthorizationState;
    const struct {
        const char* name;
        bool shownBefore;
        bool noticesPlaceable;
        // The exact order of calls. A value that changes has no "sync" after it, because its
        // observer does that; a value that stays the same is followed by one, so each grant syncs
        // once either way.
        Calls calls;
    } cases[] = {
        {"every grant changes: their observers sync",
         false,
         true,
         {"microphone on", "call audio on", "authorization", "notifications on"}},
        {"nothing changes: each is synced here",
         true,
         true,
         {"microphone on", "sync", "call audio on", "sync", "authorization", "sync", "notifications on",
          "sync"}},
        {"notices not placeable: their grant is left",
         false,
         false,
         {"microphone on", "call audio on", "authorization"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the flow is built and read. When shownBefore is true the model already holds
        // what the read will find, so nothing changes.
        model = ScriptedPermissionGrantsModel{};
        model.microphone = model.callAudio = model.notifications = c.shownBefore;
        model.authorization =
            c.shownBefore ? AudioCaptureAuthorization::authorized : AudioCaptureAuthorization::unknown;
        model.authorizationSource = std::make_shared<FixedNotificationAuthorization>(State::granted);
        flows->coordinator = c.noticesPlaceable;
        const auto flow = build();

        flow->read();
        background->drain();
        EXPECT_TRUE(model.calls.empty()) << "nothing is published from the worker";
        main->drain();

        EXPECT_EQ(model.calls, c.calls);
        // Where notices cannot be placed, the value from before stays: in the third case that is
        // false, although the source says granted.
        EXPECT_EQ(model.notifications, c.noticesPlaceable || c.shownBefore);
    }
}

TEST_F(PermissionGrantsFlowTest, NoInspectorReadsAsNothingGranted) {
    inspector.reset();
    // Both start as true, so the false values below must have been written by the read and are not
    // just defaults.
    model.microphone = model.callAudio = true;
    const auto flow = build();
    flow->read();
    background->drain();
    main->drain();
    EXPECT_FALSE(model.microphone);
    EXPECT_FALSE(model.callAudio);
    EXPECT_EQ(model.authorization, AudioCaptureAuthorization::unknown);
}

TEST_F(PermissionGrantsFlowTest, AnAnswerArrivingAfterTheFlowIsGoneDoesNothing) {
    auto flow = build();
    flow->read();
    flow->grantSystemAudio(false);
    // After this the answer waits in the main queue, and only then is the flow dropped. If the
    // queued answer owned the flow, it would live on and publish.
    background->drain();
    flow.reset();
    main->drain();
    EXPECT_TRUE(model.calls.empty());
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 0u);
}

TEST_F(PermissionGrantsFlowTest, CallAudioIsAskedOnTheWorkerThenTheGrantsAreReadAgain) {
    int asked = 0;
    auto deps = dependencies();
    deps.systemAudioRequest = [&asked] {
        ++asked;
        // The answer is a refusal, and the grants are read again all the same.
        return false;
    };
    const auto flow = build(std::move(deps));

    flow->grantSystemAudio(true);
    EXPECT_EQ(asked, 0) << "nothing is asked on the main thread";
    background->drain();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 0u);
    main->drain();
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
}

TEST_F(PermissionGrantsFlowTest, WithNothingToAskWithNeitherRequestPostsAnything) {
    const auto flow = build();
    flow->grantMicrophone();
    flow->grantSystemAudio(true);
    // Nothing queued means that both calls returned at once. A request without anything to ask
    // must not cause a pointless read either.
    EXPECT_EQ(background->pending(), 0u);
}

TEST_F(PermissionGrantsFlowTest, AReasonWithoutASettingsPaneIsLogged) {
    LogCapture logs;
    // No executor is drained here, so the line has to be logged within the call itself.
    build()->openSettings(HealthReason::diskLow);
    EXPECT_EQ(logs.count("halo: diskLow has no settings pane"), 1);
}

TEST_F(PermissionGrantsFlowTest, TheGrantsAreLoggedAsTheyStandFromTheWorker) {
    const auto events = std::make_shared<RecordingEventLog>();
    eventLog->attach(events);
    // The flow made here is not kept by the test, so the work it queues must hold on to whatever
    // it needs until the drain below.
    build()->logGrants();
    EXPECT_TRUE(events->events().empty());
    background->drain();
    ASSERT_EQ(events->events().size(), 1u);
    EXPECT_EQ(events->events().front(), LogEvent::permissions(AudioCaptureAuthorization::authorized, true));
}

}  // namespace
}  // namespace ruzovired::testing
