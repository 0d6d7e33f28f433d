/*
 * Runs owed requests inside a fully built model whose server answers are scripted and whose log
 * can be counted. A test scripts the answers, builds the flows, asks for a retirement or a drain
 * and then settles, which is when the queued work goes out. Retirements that go through the
 * adhoc-owed.json store are set against one-shot ones that leave no record there. The teardown
 * tests stop the capture pipeline between the request and settle, so that order matters.
 */
#include <sys/resource.h>

#include <csignal>

#include "app/model/RecordingFlowsFixture.h"
#include "consent/AdhocOwedStore.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

constexpr const char* owedAdhocId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";
constexpr const char* owedRevokePath = "/api/ruzovired/recording-authorization/revoke";

// While it lives, no file of this process may grow past one byte: every write fails, reads don't.
class OwedFilesCannotGrow {
  public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default.
    // Once it is ignored, an oversized write fails with EFBIG instead.
    OwedFilesCannotGrow() {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Copying previous_ keeps the hard limit as it was. An unprivileged process that lowers
        // its hard limit cannot raise it again, so only the soft one is touched.
        rlimit tiny = previous_;
        tiny.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // The limit goes back up while the signal is still ignored, so that no write in between can
    // end the process.
    ~OwedFilesCannotGrow() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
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
    OwedRequests::OnAttempts collect() {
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
        // The limit holds for the whole process, so the block ends it right after retire, before
        // settle runs the rest of the work.
        OwedFilesCannotGrow refused;
        built.flowMap().owedRequests().retire(owedAdhocId, AdhocOwedAction::close, collect());
    }
    // Read before settle, so the missing record shows that the write failed and cannot come from a
    // pass that sent the request and then cleared it.
    EXPECT_FALSE(AdhocOwedStore(built.flowMap().recordingsFolderFlow().stateRoot() / "adhoc-owed.json")
                     .record(owedAdhocId));
    settle();

    EXPECT_EQ(logs.countContaining("adhoc-owed: could not record \u2014 "), 1);
    EXPECT_EQ(requests("PATCH", adhocPath), 1u);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_FALSE(attempts.front().error);
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
}

TEST_F(MenuBarModelOwedRequests, AOneShotRetirementCancelledBeforeItRunsSendsNothingNotEvenTheRevoke) {
    auto& built = buildFlows();
    // Counted after the build, so that requests made by building the flows stay out of the
    // comparison.
    const auto before = server.requests().size();

    built.flowMap().owedRequests().sendOnce(owedAdhocId, AdhocOwedAction::cancel, true, collect());
    ASSERT_EQ(built.flowMap().owedRequests().tasks().size(), 1u);
    built.flowMap().serverStack().stopCapturePipeline();
    settle();

    EXPECT_EQ(server.requests().size(), before);
    // A cancelled one-shot reports nothing at all; even an empty batch would have set called.
    EXPECT_FALSE(called);
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
}

TEST_F(MenuBarModelOwedRequests, AFailingRevokeDoesNotStopTheOneShotRetirement) {
    server.script("POST", owedRevokePath, LoopbackAnswer::json(500, "{}"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();

    built.flowMap().owedRequests().sendOnce(owedAdhocId, AdhocOwedAction::close, true, collect());
    settle();

    // The revoke gets a 500 and the PATCH a 200. Each goes out once, and the single attempt handed
    // over has no error because it describes the retirement, not the revoke.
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

    built.flowMap().owedRequests().sendOnce(owedAdhocId, AdhocOwedAction::cancel, false, collect());
    settle();

    EXPECT_EQ(logs.countContaining("adhoc: cancel failed with no owed drain \u2014 "), 1);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_TRUE(attempts.front().error);
    EXPECT_FALSE(AdhocOwedStore(built.flowMap().recordingsFolderFlow().stateRoot() / "adhoc-owed.json")
                     .record(owedAdhocId));
}

TEST_F(MenuBarModelOwedRequests, ATrackedPassStoppedByTheTeardownSendsNothingMore) {
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    auto& built = buildFlows();
    built.flowMap().owedRequests().owe(owedAdhocId, AdhocOwedAction::close);
    built.flowMap().owedRequests().owe("adhoc-1e4b6a1c-1111-4222-8333-444455556666", AdhocOwedAction::cancel);

    // The pass is only queued here. The stop reaches it before settle lets it run, so both records
    // stay in the file.
    built.flowMap().owedRequests().kickDrain(AdhocOwedDrain::Scope::launch(), collect());
    built.flowMap().serverStack().stopCapturePipeline();
    settle();

    EXPECT_EQ(requests("PATCH", adhocPath), 0u);
    EXPECT_EQ(
        AdhocOwedStore(built.flowMap().recordingsFolderFlow().stateRoot() / "adhoc-owed.json").all().size(),
        2u)
        << "still owed";
}

TEST_F(MenuBarModelOwedRequests, ATrackedPassHandsOverItsRetirementsEvenWhenThereAreNone) {
    auto& built = buildFlows();
    const auto key = built.flowMap().owedRequests().kickDrain(AdhocOwedDrain::Scope::poll(), collect());
    ASSERT_TRUE(key);
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().contains(*key));
    settle();
    // attempts starts out empty, so called is what tells a batch of none from a callback that did
    // not run.
    EXPECT_TRUE(called);
    EXPECT_TRUE(attempts.empty());
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
}

}  // namespace
}  // namespace ruzovired::testing
