/*
 * Feeds a series of poll outcomes to one monitor and checks the state it folds them into and how
 * often it signals a change. The steps build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include "library/model/MeetingsFeedMonitor.h"

namespace ruzovired {
namespace {

using Outcome = MeetingPoller::PollOutcome;

TEST(MeetingsFeedMonitor, PollOutcomesFoldIntoTheFlagsAndPublishOnlyChanges) {
    struct Step {
        const char* name;
        Outcome outcome;
        MeetingsFeedState state;
        int changes;
    };
    // The flags are everPolled and isOffline, and changes is the running total of signals. A
    // success sets the first and clears the second, a failure sets the second, and skipped or
    // refused polls leave both alone.
    const std::vector<Step> steps{
        {"a misconfigured client before any success", {Outcome::MisconfiguredClient{}}, {false, false}, 0},
        {"the first failure", {Outcome::Failed{"down"}}, {false, true}, 1},
        {"a second failure publishes nothing", {Outcome::FailedFromCache{3}}, {false, true}, 1},
        {"a skipped poll leaves it offline", {Outcome::SkippedFloor{}}, {false, true}, 1},
        {"a success", {Outcome::Polled{4}}, {true, false}, 2},
        {"a quiet success publishes nothing", {Outcome::Polled{5}}, {true, false}, 2},
        {"a failure after a success", {Outcome::Failed{"down"}}, {true, true}, 3},
        {"a refusal changes nothing", {Outcome::SkippedRecordingDisabled{}}, {true, true}, 3},
        {"a repair refusal changes nothing", {Outcome::SkippedRepairRequired{}}, {true, true}, 3},
    };
    MeetingsFeedMonitor monitor;
    int changes = 0;
    QObject::connect(&monitor, &MeetingsFeedMonitor::changed, [&] { ++changes; });
    for (const auto& step : steps) {
        monitor.apply(step.outcome);
        EXPECT_EQ(monitor.state(), step.state) << step.name;
        EXPECT_EQ(changes, step.changes) << step.name;
    }
}

}  // namespace
}  // namespace ruzovired
