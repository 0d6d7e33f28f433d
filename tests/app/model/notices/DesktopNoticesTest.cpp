/*
 * Checks DesktopNotices over a scripted model, from its construction through the start with a set
 * of hooks to the answers a user gives on a notice. The test plays the notification server through
 * an authorization double and plays the user through the answer handler that the routing hook
 * captured. A reading of the permission runs on the worker and is applied on the main executor, so
 * it takes both drains to reach the model. Answers about a silent recording are matched against
 * the session in the health runtime, and their outcome is read from the event log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/doubles/FixedNotificationAuthorization.h"
#include "common/TempDir.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedDesktopNoticesModel.h"
#include "model/notices/DesktopNotices.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/doubles/InlineExecutor.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;

// Goes into the stuck-upload answer and is expected back, spelled the same, in the model's retry
// call.
constexpr const char* stuckRecordingId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// The notices on their own, over a scripted model: a decisions file in a folder of the test, a
// coordinator over an in-memory notification centre, a health runtime whose session the test starts,
// and executors the test drains.
class DesktopNoticesTest : public ::testing::Test {
  protected:
    // The model's decisions file and the coordinator's own store are two different files in the
    // test's folder. The relay is attached to the recording log here, so what the notices log
    // through it can be read from `events`.
    DesktopNoticesTest() {
        model.decisionsFile = folder / "meeting-decisions.json";
        model.coordinator = std::make_shared<MeetingNotificationCoordinator>(
            std::make_shared<MeetingNotificationScheduler>(centre),
            MeetingDecisionStore(folder / "decisions.json"), [](const MeetingNotificationOutcome&) {});
        eventLog->attach(events);
    }

    DesktopNotices::Dependencies dependencies() {
        return DesktopNotices::Dependencies{
            .mainExecutor = main,
            .background = background,
            .flows = flows,
            .eventLog = eventLog,
            .healthRuntime = health,
            .now = [] { return DesktopNotices::Instant{}; },
            .openURL =
                [this](const std::string& url, std::function<void()> notOpened) {
                    // The page is never really opened. Its address is recorded and the callback
                    // for a failed opening is kept uncalled.
                    opened.push_back(url);
                    notOpeners.push_back(std::move(notOpened));
                },
            .webBase = Url::parse("https://app.example.test/")};
    }
    std::shared_ptr<DesktopNotices> build() { return build(dependencies()); }
    // The caller holds the only handle the fixture gives out, so a test can end the notices with
    // reset() while their work is still queued.
    std::shared_ptr<DesktopNotices> build(DesktopNotices::Dependencies deps) {
        return std::make_shared<DesktopNotices>(std::move(deps), model);
    }
    void settle() {
        // Repeats until a round finds both executors empty, since a main task may queue new worker
        // work. The order in which the two drains of the sum run is not fixed by the language;
        // looping until the sum is 0 makes it irrelevant.
        while (background->drain() + main->drain() > 0) {
        }
    }
    // Hooks with a prompt placer and an answer route that keeps the handler it is given.
    NotificationHooks answeringHooks() {
        NotificationHooks hooks;
        hooks.placer = centre;
        // The handler is moved into the fixture, so a test can later call it as if the user had
        // pressed a button on a notice.
        hooks.routeAnswers = [this](NoticeAnswerHandler handler) { answers = std::move(handler); };
        return hooks;
    }

    // Declared first, so the folder outlives the model and the coordinator whose files lie in it.
    TempDir folder;
    std::shared_ptr<InMemoryNotificationCentre> centre = std::make_shared<InMemoryNotificationCentre>();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<EventLogRelay> eventLog = std::make_shared<EventLogRelay>();
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    ScriptedDesktopNoticesModel model;
    std::vector<std::string> opened;
    std::vector<std::function<void()>> notOpeners;
    // Empty until a start routes the answers, so whether it is set also tells if the routing took
    // place.
    NoticeAnswerHandler answers;
};

// Six collaborators are required, and each case removes just one from a full set.
TEST_F(DesktopNoticesTest, BuildingWithoutACollaboratorIsRefused) {
    const struct {
        const char* name;
        void (*drop)(DesktopNotices::Dependencies&);
    } cases[] = {
        {"main executor", [](DesktopNotices::Dependencies& d) { d.mainExecutor.reset(); }},
        {"worker", [](DesktopNotices::Dependencies& d) { d.background.reset(); }},
        {"model's operations", [](DesktopNotices::Dependencies& d) { d.flows.reset(); }},
        {"event log", [](DesktopNotices::Dependencies& d) { d.eventLog.reset(); }},
        {"clock", [](DesktopNotices::Dependencies& d) { d.now = nullptr; }},
        {"page opener", [](DesktopNotices::Dependencies& d) { d.openURL = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(DesktopNotices(std::move(deps), model), std::invalid_argument);
    }
    auto withoutHealth = dependencies();
    // The two optional ones are removed together, so the notices have to build with neither.
    withoutHealth.healthRuntime.reset();
    withoutHealth.webBase.reset();
    EXPECT_NO_THROW(DesktopNotices(std::move(withoutHealth), model)) << "both are optional";
}

// The delegate, the routed answers and the model's prompt placer appear together or not at all,
// and they need both a placer and a route. A missing decisions file takes none of them away. In
// all four cases the model's calls stay empty, so no case claims that the permission is missing.
TEST_F(DesktopNoticesTest, StartingHandsTheHooksOnAndBuildsTheAnswersOnlyWithAPlacerAndARoute) {
    const struct {
        const char* name;
        bool placer;
        bool route;
        bool decisionsFile;
        bool delegate;
        Calls calls;
    } cases[] = {
        {"placer, route and a decisions file", true, true, true, true, {}},
        {"no placer", false, true, true, false, {}},
        {"no route", true, false, true, false, {}},
        // The notices still show without one: nothing says the permission is missing.
        {"no decisions file", true, true, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The assignment also wipes the coordinator and the decisions file that the fixture's
        // constructor set. The coordinator is put back for each case, the file only where the case
        // asks for it.
        model = ScriptedDesktopNoticesModel{};
        model.coordinator = std::make_shared<MeetingNotificationCoordinator>(
            std::make_shared<MeetingNotificationScheduler>(centre),
            MeetingDecisionStore(folder / "decisions.json"), [](const MeetingNotificationOutcome&) {});
        if (c.decisionsFile)
            model.decisionsFile = folder / "meeting-decisions.json";
        // A handler left from the case before would make the check on `answers` below pass without
        // any routing.
        answers = nullptr;
        auto hooks = answeringHooks();
        if (!c.placer)
            hooks.placer.reset();
        if (!c.route)
            hooks.routeAnswers = nullptr;
        // Serves as a marker: finding it both in what the model was handed and in hooks() shows
        // that the hooks are passed on even when no delegate is built.
        hooks.placeRunawayStopNotice = [](bool) {};
        const auto notices = build();
        EXPECT_FALSE(notices->started());
        EXPECT_FALSE(notices->asksMicrophoneAhead());

        notices->start(hooks);
        EXPECT_TRUE(notices->started());
        EXPECT_TRUE(notices->asksMicrophoneAhead()) << "the notices show either way";
        ASSERT_EQ(model.routed.size(), 1u);
        EXPECT_TRUE(model.routed.front().placeRunawayStopNotice);
        EXPECT_TRUE(notices->hooks().placeRunawayStopNotice);
        EXPECT_EQ(notices->delegate() != nullptr, c.delegate);
        EXPECT_EQ(static_cast<bool>(answers), c.delegate);
        EXPECT_EQ(model.promptPlacer != nullptr, c.delegate);
        EXPECT_EQ(model.calls, c.calls);
        EXPECT_EQ(background->pending(), 0u) << "no authorization source, nothing is read";
    }
}

// A granted answer sets the grant and switches the missing reason off; a denied one does the
// reverse. Both go through the same two steps, a reading on the worker and a change of the model
// on the main executor.
TEST_F(DesktopNoticesTest, TheServersAnswerSetsTheGrantAndTheMissingReasonOnTheMainThread) {
    const struct {
        const char* name;
        NotificationAuthorizationState state;
        Calls calls;
    } cases[] = {
        {"granted",
         NotificationAuthorizationState::granted,
         {"granted", "reason notificationPermissionMissing off"}},
        {"denied",
         NotificationAuthorizationState::denied,
         {"not granted", "reason notificationPermissionMissing on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.calls.clear();
        const auto notices = build();
        NotificationHooks hooks;
        hooks.authorization = std::make_shared<FixedNotificationAuthorization>(c.state);
        notices->start(hooks);
        EXPECT_EQ(notices->authorizationSource(), hooks.authorization);
        // Draining the worker alone leaves the answer read but not applied, so the model must
        // still be untouched.
        background->drain();
        EXPECT_TRUE(model.calls.empty()) << "read on the worker, applied on the main thread";
        main->drain();
        EXPECT_EQ(model.calls, c.calls);
    }
}

// The object is released between the reading and its application. The task already queued on the
// main executor has to notice that and leave the model alone.
TEST_F(DesktopNoticesTest, AnAnswerFromTheServerAfterTheFlowIsGoneChangesNothing) {
    auto notices = build();
    NotificationHooks hooks;
    hooks.authorization = FixedNotificationAuthorization::forServerPresence(true);
    notices->start(hooks);
    background->drain();
    notices.reset();
    main->drain();
    EXPECT_TRUE(model.calls.empty());
}

// Before the start there is no authorization source to ask, so a grant queues nothing. Afterwards
// it refreshes the permission grants and also reads the server once more.
TEST_F(DesktopNoticesTest, GrantingAsksNothingBeforeTheStartThenReadsTheGrantsAndTheServerAgain) {
    const auto notices = build();
    notices->grant();
    EXPECT_EQ(background->pending(), 0u);

    NotificationHooks hooks;
    hooks.authorization = FixedNotificationAuthorization::forServerPresence(true);
    notices->start(hooks);
    settle();
    // The start has already made the same two calls. Without clearing them the comparison could
    // not tell the grant's own reading from the first.
    model.calls.clear();

    notices->grant();
    settle();
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
    EXPECT_EQ(model.calls, (Calls{"granted", "reason notificationPermissionMissing off"}));
}

// An answer carries the id of the session its notice was about, and it counts only while that very
// session is live. With live id n, an answer for n stops or keeps the recording, while n + 1, or n
// after the session ended, is logged as stale and stops nothing.
TEST_F(DesktopNoticesTest, ABothSilentAnswerActsOnlyOnTheLiveSession) {
    using Action = LogEvent::NoticeAction;
    const struct {
        const char* name;
        bool sessionLive;
        bool sameSession;
        bool stop;
        Action logged;
    } cases[] = {
        {"stop the live session", true, true, true, Action::stop},
        {"keep the live session", true, true, false, Action::keep},
        {"stop another session", true, false, true, Action::stale},
        {"keep another session", true, false, false, Action::stale},
        {"stop after the session ended", false, true, true, Action::stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flows->calls.clear();
        events->clear();
        health->sessionDidStart(std::nullopt, false);
        const auto live = health->monitor()->liveSession();
        ASSERT_TRUE(live.has_value());
        if (!c.sessionLive)
            health->sessionDidEnd();
        // One above the live id stands for a notice about some other session.
        const std::optional<std::uint64_t> answered = c.sameSession ? *live : *live + 1;
        const auto notices = build();
        if (c.stop) {
            notices->stopFromBothSilentNotice(answered);
        } else {
            notices->keepFromBothSilentNotice(answered);
        }
        EXPECT_EQ(events->events(), std::vector<LogEvent>{LogEvent::noticeAnswered(
                                        LogEvent::NoticeKind::bothSilent, c.logged)});
        // A stop is requested only when the answer was "stop" and was not judged stale; a stale
        // stop must leave the current recording running.
        const bool stops = c.stop && c.logged == Action::stop;
        EXPECT_EQ(flows->count("stopRecording requested"), stops ? 1u : 0u);
        // The runtime is shared by the cases, so a session still live is ended before the next
        // case starts its own.
        if (c.sessionLive)
            health->sessionDidEnd();
    }
}

// With no runtime there is no live session to compare with, so even a plausible id is logged as
// stale.
TEST_F(DesktopNoticesTest, AnswersWithoutAHealthRuntimeAreStale) {
    auto deps = dependencies();
    deps.healthRuntime.reset();
    const auto notices = build(std::move(deps));
    notices->keepFromBothSilentNotice(1);
    const auto stale =
        LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stale);
    EXPECT_EQ(events->events(), std::vector<LogEvent>{stale});
}

// Follows three answers from the handler to their effect: the notes notice opens its page, the
// retry button retries the upload, and a plain click on the stuck notice opens the recordings.
TEST_F(DesktopNoticesTest, TheNotesAndStuckNoticesAnswersReachThePageAndTheModel) {
    auto deps = dependencies();
    // The delegate waits for each answer on the main executor: here it runs at once.
    deps.mainExecutor = std::make_shared<InlineExecutor>();
    const auto notices = build(std::move(deps));
    notices->start(answeringHooks());
    ASSERT_TRUE(answers);

    // The payload holds only a path. It is resolved against the web base, which ends in a slash,
    // and the result must not contain a doubled one.
    answers("default", "orvik.meeting.category.notesReady", {{"orvik.notesReady.url", "/meetings/m-1/notes"}},
            "orvik.notes.m-1");
    // The recording to retry comes from the payload, not from the notice's own identifier, which
    // names no recording.
    answers("orvik.upload.stuck.retry", "orvik.upload.category.stuck",
            {{"orvik.upload.stuck.recordingId", stuckRecordingId}}, "orvik.upload.stuck");
    // The payload is empty here: opening the recordings needs no recording id.
    answers("default", "orvik.upload.category.stuck", {}, "orvik.upload.stuck");

    EXPECT_EQ(opened, std::vector<std::string>{"https://app.example.test/meetings/m-1/notes"});
    EXPECT_EQ(model.calls, (Calls{std::string("retry ") + stuckRecordingId, "open recordings"}));
}

// A path alone cannot be opened. Without a base to resolve it against, the opener is not called at
// all.
TEST_F(DesktopNoticesTest, AWebPageOpensOnlyUnderAConfiguredBase) {
    auto deps = dependencies();
    deps.webBase.reset();
    build(std::move(deps))->openWebApp("/meetings/m-1/notes");
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace ruzovired::testing
