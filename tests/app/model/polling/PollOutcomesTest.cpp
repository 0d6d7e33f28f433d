/*
 * Feeds PollOutcomes one poll outcome at a time and compares the ordered calls it makes on a
 * scripted model. The fixture supplies a manual executor, a fixed clock and a fake poller, so the
 * model's calls can be read as soon as apply returns, while work for the worker waits until it is
 * drained. The kill switch shows in two places, the model's flag and the mirror PollOutcomes
 * keeps, and the tests read both. The last test counts posted jobs, not what they write.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "consent/KillSwitchState.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/ScriptedPollOutcomeModel.h"
#include "model/polling/PollOutcomes.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;
using Outcome = MeetingPoller::PollOutcome;

// The poll outcomes on their own, over a scripted model and a poller whose snapshot the test sets;
// the enrichment's worker is drained by hand.
class PollOutcomesTest : public ::testing::Test {
  protected:
    PollOutcomesTest() {
        RuzoviredMeeting planned;
        planned.externalId = "m-1";
        // This single meeting is why the expected calls below end in "apply 1 meetings".
        poller->snapshot = MeetingPoller::PollSnapshot{{planned}, std::chrono::system_clock::time_point{}};
    }

    // Returns a new set on each call, so a test can empty one member without touching the
    // fixture's own executor pointer.
    PollOutcomes::Dependencies dependencies() {
        return PollOutcomes::Dependencies{.background = background,
                                          .now = [] { return std::chrono::system_clock::time_point{}; }};
    }

    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeMeetingPolling> poller = std::make_shared<FakeMeetingPolling>(
        MeetingPolling::EventCallback{}, MeetingPolling::OutcomeCallback{});
    ScriptedPollOutcomeModel model;
    // Stays below background and model: members initialise in declaration order, and this
    // initialiser reads background through dependencies() and takes model.
    PollOutcomes outcomes{dependencies(), model};
};

TEST_F(PollOutcomesTest, BuildingWithoutTheWorkerOrTheClockIsRefused) {
    const struct {
        const char* name;
        void (*drop)(PollOutcomes::Dependencies&);
    } cases[] = {
        {"background executor", [](PollOutcomes::Dependencies& d) { d.background.reset(); }},
        {"clock", [](PollOutcomes::Dependencies& d) { d.now = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a complete set, so exactly one collaborator is absent when the
        // constructor throws.
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(PollOutcomes(std::move(deps), model), std::invalid_argument);
    }
}

TEST_F(PollOutcomesTest, EachOutcomeChangesTheModelInItsOwnOrderAndEndsInThePollApplication) {
    // The session calls tell the cases apart: polled marks it live and also drains, repair
    // required marks it expired without a drain, and failed leaves the session alone. The
    // application comes last in each list, after the feed and the recorded list are up to date.
    const struct {
        const char* name;
        Outcome outcome;
        Calls calls;
    } cases[] = {
        {"polled",
         Outcome{Outcome::Polled{1}},
         {"session live", "sync reasons", "feed", "refresh recorded", "drain", "apply 1 meetings enabled"}},
        {"repair required",
         Outcome{Outcome::SkippedRepairRequired{}},
         {"session expired", "sync reasons", "feed", "refresh recorded", "apply 1 meetings enabled"}},
        {"failed",
         Outcome{Outcome::Failed{"offline"}},
         {"feed", "refresh recorded", "apply 1 meetings enabled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one model, so its log is emptied to keep the previous round's calls out
        // of the comparison.
        model.calls.clear();
        outcomes.apply(c.outcome, poller);
        EXPECT_EQ(model.calls, c.calls);
    }
    model.calls.clear();
    outcomes.apply(Outcome{Outcome::Failed{"offline"}}, nullptr);
    EXPECT_EQ(model.calls.back(), "apply 0 meetings enabled") << "no poller, no meetings";
}

TEST_F(PollOutcomesTest, TheSwitchStopsTheRecordingOnceAndItsEndClearsOnlyItsOwnSentence) {
    const std::string paused(KillSwitchState::userFacingSentence);
    const Outcome disabled{Outcome::SkippedRecordingDisabled{}};
    outcomes.apply(disabled, poller);
    // The first disabled outcome puts the stop and the withdrawal of the open question between the
    // refresh and the application, which now reads "disabled".
    EXPECT_EQ(model.calls, (Calls{"feed", "refresh recorded", "sync reasons", "stop killSwitch",
                                  "withdraw question", "apply 1 meetings disabled"}));
    EXPECT_TRUE(model.killSwitch);
    EXPECT_TRUE(outcomes.killSwitchMirror().seeded());
    EXPECT_TRUE(outcomes.killSwitchMirror().disabled());

    model.calls.clear();
    // The mirror already reads disabled here, and the same outcome drops from six calls to three:
    // no reason sync, stop or withdrawal is repeated.
    outcomes.apply(disabled, poller);
    EXPECT_EQ(model.calls, (Calls{"feed", "refresh recorded", "apply 1 meetings disabled"}))
        << "no second stop";

    const struct {
        const char* name;
        std::optional<std::string> before;
        std::optional<std::string> after;
    } endings[] = {
        {"the paused sentence goes", paused, std::nullopt},
        {"another sentence stays", "Could not reach Orvik.", "Could not reach Orvik."},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Turns the switch on again, because the previous round's Polled ended it. The error is
        // set only afterwards, so the sentence under test is the one present when the switch ends.
        outcomes.apply(disabled, poller);
        model.error = ending.before;
        outcomes.apply(Outcome{Outcome::Polled{1}}, poller);
        EXPECT_FALSE(model.killSwitch);
        EXPECT_EQ(model.error, ending.after);
        EXPECT_FALSE(outcomes.killSwitchMirror().disabled());
    }

    // The last ending left the switch off, so it is turned on once more to give forgetKillSwitch
    // something to clear. Forgetting also leaves the mirror unseeded.
    outcomes.apply(disabled, poller);
    outcomes.forgetKillSwitch();
    EXPECT_FALSE(model.killSwitch);
    EXPECT_FALSE(outcomes.killSwitchMirror().seeded());
}

TEST_F(PollOutcomesTest, OnlyAPolledOutcomeWithMeetingsAndAStoreWritesTheirDetailsOnAWorker) {
    TempDir folder;
    const struct {
        const char* name;
        Outcome outcome;
        bool store;
        std::size_t posted;
    } cases[] = {
        {"polled with a store", Outcome{Outcome::Polled{1}}, true, 1},
        {"polled without a store", Outcome{Outcome::Polled{1}}, false, 0},
        {"failed", Outcome{Outcome::Failed{"offline"}}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null store is the only difference between the first two cases, and it takes the posted
        // jobs from 1 to 0.
        model.store = c.store ? std::make_shared<RecordingStore>(
                                    folder.path(), std::make_shared<InMemoryRecordingKeyStore>())
                              : nullptr;
        outcomes.apply(c.outcome, poller);
        // Counted before the drain, which then empties the queue so the next case starts from
        // zero.
        EXPECT_EQ(background->pending(), c.posted);
        background->drain();
    }
    outcomes.keepMeetingEnrichment({});
    EXPECT_EQ(background->pending(), 0u) << "no meetings, nothing to write";
}

}  // namespace
}  // namespace ruzovired::testing
