/*
 * Checks how ad-hoc meetings are retired on the server and how consent decisions are stored, with
 * a loopback server answering the requests. A retirement either goes through the owed store, which
 * keeps it on disk until it is done, or is sent once with no record. Both run as tasks listed in
 * the model's election tasks, which settle() lets finish and stopCapturePipeline() cancels. The
 * owed file is opened again through a new store, so the checks see what reached the disk.
 */
#include <sys/resource.h>

#include <csignal>

#include "app/model/RecordingFlowsFixture.h"
#include "consent/AdhocOwedStore.h"

namespace ruzovired::testing {
namespace {

constexpr const char* owedAdhocId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";
constexpr const char* owedRevokePath = "/api/ruzovired/recording-authorization/revoke";

// While it lives, no file of this process may grow past one byte: every write fails, reads don't.
class OwedFilesCannotGrow {
  public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process; ignored, an oversized write just returns an error. Only the soft limit changes,
    // since a lowered hard limit could not be raised again without privileges.
    OwedFilesCannotGrow() {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = previous_;
        tiny.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // The limit goes back first: with the old handler restored under the tiny limit, a write from
    // another thread could still end the process.
    ~OwedFilesCannotGrow() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps after someone else had
    // changed them.
    OwedFilesCannotGrow(const OwedFilesCannotGrow&) = delete;
    OwedFilesCannotGrow& operator=(const OwedFilesCannotGrow&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

class MenuBarModelOwedRequests : public RecordingFlowsFixture {
  protected:
    std::vector<AdhocOwedDrain::Attempt> attempts;
    bool called = false;
    // The flag tells a report with no attempts from no report at all, which the list alone cannot
    // show. The callback holds the fixture, so it must not outlive the test.
    MenuBarModel::OnAttempts collect() {
        return [this](const std::vector<AdhocOwedDrain::Attempt>& made) {
            called = true;
            attempts = made;
        };
    }
};

TEST_F(MenuBarModelOwedRequests, AnOwedRecordThatCannotBeWrittenIsLoggedAndTheRetirementStillGoesOut) {
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    {
        // The scope covers only the call that tries to record the debt. The request itself goes
        // out in settle(), when files can grow again.
        OwedFilesCannotGrow refused;
        built.retireAdhocMeeting(owedAdhocId, AdhocOwedAction::close, collect());
    }
    EXPECT_FALSE(AdhocOwedStore(built.stateRoot() / "adhoc-owed.json").record(owedAdhocId));
    settle();

    EXPECT_EQ(logs.countContaining("adhoc-owed: could not record \u2014 "), 1);
    EXPECT_EQ(requests("PATCH", adhocPath), 1u);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_FALSE(attempts.front().error);
    EXPECT_TRUE(built.electionTasks().empty());
}

TEST_F(MenuBarModelOwedRequests, AOneShotRetirementCancelledBeforeItRunsSendsNothingNotEvenTheRevoke) {
    auto& built = buildFlows();
    const auto before = server.requests().size();

    built.sendAdhocOnce(owedAdhocId, AdhocOwedAction::cancel, true, collect());
    ASSERT_EQ(built.electionTasks().size(), 1u);
    // Stopped after the task is listed but before settle() lets it run, so the cancellation must
    // be noticed ahead of the first request, which would be the revoke.
    built.stopCapturePipeline();
    settle();

    EXPECT_EQ(server.requests().size(), before);
    EXPECT_FALSE(called);
    EXPECT_TRUE(built.electionTasks().empty());
}

TEST_F(MenuBarModelOwedRequests, AFailingRevokeDoesNotStopTheOneShotRetirement) {
    // The revoke is answered with 500 and the retirement with 200, so the single attempt reported
    // without an error is the retirement's; the failed revoke only leaves a log line.
    server.script("POST", owedRevokePath, LoopbackAnswer::json(500, "{}"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();

    built.sendAdhocOnce(owedAdhocId, AdhocOwedAction::close, true, collect());
    settle();

    EXPECT_EQ(requests("POST", owedRevokePath), 1u);
    EXPECT_EQ(logs.countContaining("adhoc: discard revoke failed with no owed drain \u2014 "), 1);
    EXPECT_EQ(requests("PATCH", adhocPath), 1u);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts.front().action, AdhocOwedAction::close);
    EXPECT_FALSE(attempts.front().error);
}

TEST_F(MenuBarModelOwedRequests, AFailedOneShotRetirementIsLoggedAndReportedButNotOwed) {
    server.script("PATCH", adhocPath, LoopbackAnswer::json(500, "{}"));
    auto& built = buildFlows();

    built.sendAdhocOnce(owedAdhocId, AdhocOwedAction::cancel, false, collect());
    settle();

    EXPECT_EQ(logs.countContaining("adhoc: cancel failed with no owed drain \u2014 "), 1);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_TRUE(attempts.front().error);
    // A one-shot send leaves no record even when it fails, so no later pass would repeat it.
    EXPECT_FALSE(AdhocOwedStore(built.stateRoot() / "adhoc-owed.json").record(owedAdhocId));
}

TEST_F(MenuBarModelOwedRequests, ATrackedPassStoppedByTheTeardownSendsNothingMore) {
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    // Two debts are stored so that a pass which sent even one before noticing the stop would show
    // up in both counts.
    built.oweAdhoc(owedAdhocId, AdhocOwedAction::close);
    built.oweAdhoc("adhoc-1e4b6a1c-1111-4222-8333-444455556666", AdhocOwedAction::cancel);

    built.kickAdhocOwedDrain(AdhocOwedDrain::Scope::launch(), collect());
    built.stopCapturePipeline();
    settle();

    EXPECT_EQ(requests("PATCH", adhocPath), 0u);
    EXPECT_EQ(AdhocOwedStore(built.stateRoot() / "adhoc-owed.json").all().size(), 2u) << "still owed";
}

TEST_F(MenuBarModelOwedRequests, ATrackedPassHandsOverItsRetirementsEvenWhenThereAreNone) {
    auto& built = buildFlows();
    const auto key = built.kickAdhocOwedDrain(AdhocOwedDrain::Scope::poll(), collect());
    ASSERT_TRUE(key);
    // The returned key names the running task, which leaves the list once the pass has settled.
    EXPECT_TRUE(built.electionTasks().contains(*key));
    settle();
    EXPECT_TRUE(called);
    EXPECT_TRUE(attempts.empty());
    EXPECT_TRUE(built.electionTasks().empty());
}

class MenuBarModelDecisions : public RecordingFlowsFixture {};

TEST_F(MenuBarModelDecisions, SkippingAnAdhocQuestionStoresNoAnswer) {
    auto& built = buildFlows();
    RuzoviredMeeting call;
    call.externalId = owedAdhocId;
    // The pending question carries an ad-hoc id, and that sets this case apart from the calendar
    // meeting in the next test, whose skip is stored.
    built.setPendingConsent(call);

    built.skipConsent();
    settle();

    EXPECT_FALSE(built.pendingConsent());
    EXPECT_FALSE(built.consentStore()->decision(owedAdhocId));
}

TEST_F(MenuBarModelDecisions, SkippingTheGatedMeetingClosesTheQuestionAndStoresTheSkip) {
    auto& built = buildFlows();
    built.setPendingConsent(meeting("m-1", 600));

    built.skipConsent();

    EXPECT_FALSE(built.pendingConsent());
    // Read without settling first: the skip has to be stored by the time the call returns.
    const auto stored = built.consentStore()->decision("m-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, ConsentDecision("m-1", ConsentOutcome::skip, "hash-m-1", clockNow, 3));
}

TEST_F(MenuBarModelDecisions, WithoutAPollerASkipRearmsButAnUnskipDoesNot) {
    auto& built = buildFlows();
    decide("m-1", ConsentOutcome::record);
    poll({meeting("m-1", 600)});
    ASSERT_EQ(built.armedStartTasks().size(), 1u);
    built.stopCapturePipeline();
    settle();

    built.skipMeeting(meeting("m-1", 600));
    settle();
    EXPECT_TRUE(built.armedStartTasks().empty()) << "the skip re-armed";

    // With m-1 to be recorded again, a re-arm would have a meeting to arm; the un-skip names m-2,
    // so it does not change that answer.
    decide("m-1", ConsentOutcome::record);
    built.unskipMeeting("m-2");
    settle();
    EXPECT_TRUE(built.armedStartTasks().empty()) << "nothing re-armed after the un-skip";
}

TEST_F(MenuBarModelDecisions, ArmingStoresTheGivenAnswerAndArmsAtOnce) {
    auto& built = buildFlows();
    poll({meeting("m-1", 600)});
    // Five seconds before the clock, so a decision stamped with the current time instead of the
    // given one would fail the comparison.
    const Instant decidedAt = clockNow - std::chrono::seconds(5);

    built.armMeeting(meeting("m-1", 600), 2, decidedAt);

    EXPECT_EQ(*built.consentStore()->decision("m-1"),
              ConsentDecision("m-1", ConsentOutcome::record, "hash-m-1", decidedAt, 2));
    EXPECT_EQ(built.armedStartTasks().size(), 1u);
    EXPECT_EQ(armedTimers.pending(), std::vector<Instant>{at(600)});
}

}  // namespace
}  // namespace ruzovired::testing
