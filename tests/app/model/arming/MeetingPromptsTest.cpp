/*
 * Checks how answers to meeting prompts travel between threads. An answer goes to the coordinator
 * or to a worker job, and whatever follows from it is posted to the main thread, where the model
 * is asked to record or a continuation runs. Two separate manual executors stand in for worker and
 * main thread, so a test can stop between the steps and look. Dropping the prompts before the main
 * thread is drained shows that late work does nothing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "model/arming/MeetingPrompts.h"
#include "model/doubles/ScriptedMeetingPromptsModel.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Instant = MeetingPrompts::Instant;
using Lines = std::vector<std::string>;

// The prompts on their own, over a scripted model: a decisions file in a scratch folder, a worker and
// a main thread drained by hand, a clock the test holds still.
class MeetingPromptsTest : public ::testing::Test {
  protected:
    // The decisions file is given as a function, so finding its folder can fail by throwing; one
    // test relies on that.
    MeetingPrompts::Dependencies dependencies() {
        return MeetingPrompts::Dependencies{.mainExecutor = main,
                                            .background = worker,
                                            .now = [this] { return clockNow; },
                                            .decisionsFile = [this] { return folder / "decisions.json"; }};
    }

    // Replaces the prompts held by the fixture. They are shared, so a test can release them while
    // queued work or a coordinator is still around.
    MeetingPrompts& built() {
        prompts = MeetingPrompts::make(dependencies(), model);
        return *prompts;
    }

    // Adds a meeting ten minutes ahead to those the model holds, which is where a record answer
    // looks its meeting up.
    void polled(const std::string& id) {
        RuzoviredMeeting meeting;
        meeting.externalId = id;
        meeting.startsAt = clockNow + std::chrono::minutes(10);
        model.meetings.push_back(meeting);
    }

    // Declared first and so destroyed last: the scratch folder is still there while the prompts
    // and the queued work go away.
    TempDir folder;
    const Instant clockNow{std::chrono::seconds(1'800'000'000)};
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    ScriptedMeetingPromptsModel model;
    std::shared_ptr<MeetingPrompts> prompts;
};

// Construction goes through `make`, so that is where the refusal must come from. One dependency is
// removed per case from an otherwise complete set.
TEST_F(MeetingPromptsTest, BuildingWithoutADependencyIsRefused) {
    const struct {
        const char* name;
        std::function<void(MeetingPrompts::Dependencies&)> remove;
    } cases[] = {
        {"main executor", [](auto& deps) { deps.mainExecutor = nullptr; }},
        {"worker", [](auto& deps) { deps.background = nullptr; }},
        {"clock", [](auto& deps) { deps.now = nullptr; }},
        {"decisions file", [](auto& deps) { deps.decisionsFile = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.remove(deps);
        EXPECT_THROW((void)MeetingPrompts::make(std::move(deps), model), std::invalid_argument);
    }
}

// A request needs both the record action and a meeting that is still polled. For m-9 the answer is
// handled but leads to no request, even after the drain.
TEST_F(MeetingPromptsTest, ARecordAnswerRequestsThePolledMeetingAsPressedOnTheMainThread) {
    const struct {
        const char* name;
        MeetingNotificationAction action;
        const char* meeting;
        Lines requests;
    } cases[] = {
        {"record for a polled meeting", MeetingNotificationAction::record, "m-1", {"m-1 pressed"}},
        {"record for a meeting the poll no longer lists", MeetingNotificationAction::record, "m-9", {}},
        {"skip", MeetingNotificationAction::skip, "m-1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests and polled meetings of the previous case, so m-1 is listed exactly
        // once.
        model = ScriptedMeetingPromptsModel{};
        polled("m-1");
        (void)built().coordinator()->handle(c.action, c.meeting, clockNow);
        EXPECT_TRUE(model.requests.empty()) << "not on the answering thread";
        main->drain();
        EXPECT_EQ(model.requests, c.requests);
    }
}

TEST_F(MeetingPromptsTest, AnAnswerArrivingOnceThePromptsAreGoneRequestsNothing) {
    polled("m-1");
    // The coordinator is held separately, so it can outlive the prompts. Its answer is accepted
    // and queued, and the queued request finds them gone.
    const auto coordinator = built().coordinator();
    (void)coordinator->handle(MeetingNotificationAction::record, "m-1", clockNow);
    prompts.reset();
    main->drain();
    EXPECT_TRUE(model.requests.empty());
}

TEST_F(MeetingPromptsTest, ASkipIsStoredOnTheWorkerBeforeItsContinuationRunsOnTheMainThread) {
    Lines seen;
    built().skipThen("m-1", [&seen] { seen.push_back("then"); });
    // The continuation is posted to the main thread by the worker's job, not alongside it. Nothing
    // may be waiting there yet, or it could run before the skip is stored.
    EXPECT_EQ(main->pending(), 0u);
    worker->drain();
    EXPECT_TRUE(seen.empty());
    main->drain();
    EXPECT_EQ(seen, Lines{"then"});
    // A second store opened on the same file finds the skip, so it was written to disk and not
    // just kept in memory.
    EXPECT_TRUE(MeetingDecisionStore(folder / "decisions.json").skipped(clockNow).contains("m-1"));
}

TEST_F(MeetingPromptsTest, AContinuationOnceThePromptsAreGoneDoesNotRun) {
    bool ran = false;
    bool worked = false;
    built().onWorker([&worked](MeetingNotificationCoordinator&) { worked = true; }, [&ran] { ran = true; });
    // The worker's part runs while the prompts still exist; they are dropped between that and the
    // continuation. The work is therefore done, yet its follow-up is not.
    worker->drain();
    prompts.reset();
    main->drain();
    EXPECT_TRUE(worked);
    EXPECT_FALSE(ran);
}

TEST_F(MeetingPromptsTest, WithoutADecisionsFileThePromptsAreStillBuiltAndTheCauseIsLogged) {
    // Must exist before `make` is called, because the message is logged while the prompts are
    // being built.
    LogCapture log;
    auto deps = dependencies();
    // Unlike a missing function, which is refused, a function that throws is tolerated: a
    // coordinator is still built, and the text of the exception ends up in the log message.
    deps.decisionsFile = []() -> std::filesystem::path { throw std::runtime_error("no data folder"); };
    const auto built = MeetingPrompts::make(std::move(deps), model);
    EXPECT_NE(built->coordinator(), nullptr);
    EXPECT_EQ(log.messagesIn("notifications"), Lines{"meeting decisions have no file: no data folder"});
}

}  // namespace
}  // namespace ruzovired::testing
