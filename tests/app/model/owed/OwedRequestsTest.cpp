/*
 * Checks the table of tracked tasks and the owing of retirements without any server. Work is
 * queued on one hand-drained executor and its continuation on another, so a test can stop between
 * the two and look at the table. Retirements are written to a real store in a temporary folder
 * once a drain is set. The scripted model offers no client, which shows what still happens when
 * nothing can be sent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "consent/AdhocOwedStore.h"
#include "model/doubles/ScriptedOwedRequestsModel.h"
#include "model/owed/OwedRequests.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Instant = OwedRequests::Instant;

const Instant owedAt = std::chrono::system_clock::from_time_t(1'800'000'000);
constexpr const char* callId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";

// The owed requests on their own, over a scripted model without server clients: the work of the
// table runs when the test drains the worker, its continuations when it drains the main thread.
class OwedRequestsTest : public ::testing::Test {
  protected:
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    ScriptedOwedRequestsModel model;
    TempDir folder;
    // Declared after the executors and the model because its initializer uses them, and members
    // are initialized in declaration order.
    std::shared_ptr<OwedRequests> owed = std::make_shared<OwedRequests>(dependencies(), model);

    OwedRequests::Dependencies dependencies() {
        return {.mainExecutor = main, .background = worker, .now = [] { return owedAt; }};
    }

    // Opens the same file as the drain's store, so a test reads what was really written to disk
    // and not the drain's own state.
    AdhocOwedStore ownStore() const { return AdhocOwedStore(folder / "adhoc-owed.json"); }

    void withDrain() { owed->setDrain(std::make_shared<AdhocOwedDrain>(ownStore())); }

    // Work on one executor may post to the other, so rounds go on until neither ran anything. The
    // plus drains both in every round, where a logical or could skip the second; which of them
    // goes first is unspecified and does not matter here.
    void settle() {
        while (worker->drain() + main->drain() > 0) {
        }
    }
};

TEST_F(OwedRequestsTest, IsNotBuiltWithoutAnExecutorOrAClock) {
    struct Case {
        const char* name;
        void (*remove)(OwedRequests::Dependencies&);
    };
    const std::vector<Case> cases = {
        {"main executor", [](OwedRequests::Dependencies& d) { d.mainExecutor.reset(); }},
        {"background executor", [](OwedRequests::Dependencies& d) { d.background.reset(); }},
        {"clock", [](OwedRequests::Dependencies& d) { d.now = nullptr; }},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so exactly one collaborator is missing at a time.
        auto deps = dependencies();
        c.remove(deps);
        EXPECT_THROW(OwedRequests(deps, model), std::invalid_argument) << c.name;
    }
}

TEST_F(OwedRequestsTest, ATrackedTaskStaysInTheTableUntilItsContinuationRanOnTheMainThread) {
    std::vector<std::string> order;
    const auto key = owed->startTrackedTask([&](std::stop_token) { order.push_back("work"); },
                                            [&] { order.push_back("then"); });
    ASSERT_TRUE(owed->tasks().contains(key));

    worker->drain();
    EXPECT_EQ(order, std::vector<std::string>{"work"});
    EXPECT_TRUE(owed->tasks().contains(key)) << "the continuation has not run yet";

    main->drain();
    EXPECT_EQ(order, (std::vector<std::string>{"work", "then"}));
    EXPECT_TRUE(owed->tasks().empty());
}

TEST_F(OwedRequestsTest, CancellingStopsEveryTrackedTaskAndEmptiesTheTable) {
    std::vector<bool> stopped;
    for (int i = 0; i < 2; ++i)
        owed->startTrackedTask([&](std::stop_token stop) { stopped.push_back(stop.stop_requested()); }, {});

    // Cancelling empties the table at once but does not take the work off the executor's queue.
    // Both bodies still run in settle and see a stop already requested, so tracked work has to
    // check its token.
    owed->cancelTasks();
    EXPECT_TRUE(owed->tasks().empty());
    settle();

    EXPECT_EQ(stopped, (std::vector<bool>{true, true}));
}

TEST_F(OwedRequestsTest, AContinuationDoesNothingOnceTheFlowIsGone) {
    bool continued = false;
    owed->startTrackedTask([](std::stop_token) {}, [&] { continued = true; });
    worker->drain();

    // The work is done and its continuation already waits on the main executor; dropping the flow
    // here must turn that continuation into a no-op.
    owed.reset();
    main->drain();

    EXPECT_FALSE(continued);
}

TEST_F(OwedRequestsTest, WithoutADrainNothingIsOwedAndNothingIsKicked) {
    owed->owe(callId, AdhocOwedAction::close);

    EXPECT_FALSE(owed->kickDrain(AdhocOwedDrain::Scope::launch()));
    EXPECT_TRUE(ownStore().all().empty());
    EXPECT_TRUE(owed->tasks().empty());
}

TEST_F(OwedRequestsTest, ARetirementIsOwedWithTheFlowsClockEvenWhenNoClientCanSendIt) {
    withDrain();

    // The result is empty because no pass was started, yet the record is on disk. A caller cannot
    // take an empty result to mean that nothing is owed.
    EXPECT_FALSE(owed->retire(callId, AdhocOwedAction::cancel, {}));

    const auto record = ownStore().record(callId);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->action, AdhocOwedAction::cancel);
    EXPECT_EQ(record->writtenAt, owedAt);
    EXPECT_TRUE(owed->tasks().empty()) << "no client: no pass";
}

TEST_F(OwedRequestsTest, ARetirementTakesTheStopsOwedRevocationOnceWithOrWithoutADrain) {
    struct Case {
        const char* name;
        bool drain;
    };
    for (const auto& c : {Case{"with a drain", true}, Case{"without a drain", false}}) {
        if (c.drain)
            withDrain();
        else
            owed->setDrain(nullptr);
        // Filled again for each case, because retiring uses the entry up. The model must be asked
        // once about this call whether or not there is a drain to write the retirement.
        model.owedRevocations = {callId};
        model.revocationQuestions.clear();

        owed->retire(callId, AdhocOwedAction::close, {});

        EXPECT_EQ(model.revocationQuestions, std::vector<std::string>{callId}) << c.name;
        EXPECT_TRUE(model.owedRevocations.empty()) << c.name;
    }
}

TEST_F(OwedRequestsTest, WithoutAClientNothingIsSentOnce) {
    bool called = false;

    EXPECT_FALSE(owed->sendOnce(callId, AdhocOwedAction::close, true,
                                [&](const std::vector<AdhocOwedDrain::Attempt>&) { called = true; }));
    settle();

    EXPECT_FALSE(called);
    EXPECT_TRUE(owed->tasks().empty());
}

}  // namespace
}  // namespace ruzovired::testing
