/*
 * Checks how ArmedHealth moves a recording health between idle, armed and problem as meetings come
 * and go. A pass takes the time, whether a meeting is promoted, and a check that it runs only when
 * it needs the answer. A refused start is remembered with its time and holds its problem until a
 * later pass finds a check that is not red. Recording and paused states are left as they are.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/arming/ArmedHealth.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {
namespace {

using Instant = ArmedHealth::Instant;
using Reasons = std::vector<HealthReason>;

// The arming's hold on a real health, with a pre-meeting check the test sets and counts.
class ArmedHealthTest : public ::testing::Test {
  protected:
    RecordingHealth& health() { return *runtime->health(); }
    RecordingHealthState state() { return health().state(); }
    // The check is handed over as a function so that the tests can count whether it was run at
    // all. The lambda names a reference as its return type because it would otherwise return a
    // copy, and a reference bound to that copy would dangle.
    void pass(Instant now, bool promoted) {
        armed.follow(now, promoted, [this]() -> const PreMeetingCheckResult& {
            ++checks;
            return check;
        });
    }

    // Must stay above armed, which is built from it. Both share the one health, so a test can put
    // it into a state directly and then watch what a pass makes of it.
    std::shared_ptr<RecordingHealthRuntime> runtime = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    ArmedHealth armed{runtime};
    PreMeetingCheckResult check = PreMeetingCheckResult::evaluate(Reasons{});
    int checks = 0;
    // A fixed moment: time enters only through the arguments, so offsets of whole seconds are
    // exact.
    const Instant at{std::chrono::seconds(1'800'000'000)};
};

TEST_F(ArmedHealthTest, BuildingWithoutAHealthRuntimeIsRefused) {
    EXPECT_THROW(ArmedHealth(nullptr), std::invalid_argument);
}

TEST_F(ArmedHealthTest, APassMovesTheHealthByThePromotedMeetingAndItsCheck) {
    // The reasons decide the outcome. notPaired is red, so it prevents arming and also disarms;
    // diskLow is amber and may be carried while armed. An amber problem is not lost when a meeting
    // is promoted: with a check that gives audioCapturePermissionMissing, the armed result holds
    // that reason and diskLow together.
    const struct {
        const char* name;
        RecordingHealthState before;
        bool promoted;
        Reasons checkReasons;
        RecordingHealthState after;
    } cases[] = {
        {"idle, promoted, clear check",
         RecordingHealthState::idle(),
         true,
         {},
         RecordingHealthState::armed(PreMeetingCheckResult::evaluate(Reasons{}))},
        {"idle, promoted, red check",
         RecordingHealthState::idle(),
         true,
         {HealthReason::notPaired},
         RecordingHealthState::idle()},
        {"idle, nothing promoted", RecordingHealthState::idle(), false, {}, RecordingHealthState::idle()},
        {"armed, red check",
         RecordingHealthState::armed(PreMeetingCheckResult::evaluate(Reasons{})),
         true,
         {HealthReason::notPaired},
         RecordingHealthState::idle()},
        {"armed, amber left without its meeting",
         RecordingHealthState::armed(PreMeetingCheckResult::evaluate(Reasons{HealthReason::diskLow})),
         false,
         {},
         RecordingHealthState::problem({HealthReason::diskLow})},
        {"amber problem, promoted: armed with both",
         RecordingHealthState::problem({HealthReason::diskLow}),
         true,
         {HealthReason::audioCapturePermissionMissing},
         RecordingHealthState::armed(PreMeetingCheckResult::evaluate(
             Reasons{HealthReason::audioCapturePermissionMissing, HealthReason::diskLow}))},
        {"red problem stays",
         RecordingHealthState::problem({HealthReason::notPaired}),
         true,
         {},
         RecordingHealthState::problem({HealthReason::notPaired})},
        {"recording untouched",
         RecordingHealthState::recording(5, {}),
         true,
         {},
         RecordingHealthState::recording(5, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // as<>() gives null for any other kind of state, so the first match sets the health.
        // Whatever is not recording, armed or a problem ends up idle, so a case that starts from
        // paused would need a branch of its own.
        if (const auto* recording = c.before.as<RecordingHealthState::Recording>()) {
            health().goRecording(recording->elapsed, recording->reasons);
        } else if (const auto* armedState = c.before.as<RecordingHealthState::Armed>()) {
            health().goArmed(armedState->result);
        } else if (const auto* problem = c.before.as<RecordingHealthState::Problem>()) {
            health().goProblem(problem->reasons);
        } else {
            health().goIdle();
        }
        check = PreMeetingCheckResult::evaluate(c.checkReasons);
        pass(at, c.promoted);
        EXPECT_EQ(state(), c.after);
    }
}

TEST_F(ArmedHealthTest, ARefusedStartHoldsItsProblemUntilALaterPassWhoseCheckIsNotRed) {
    armed.refuseStart({HealthReason::notPaired}, at);
    ASSERT_EQ(state(), RecordingHealthState::problem({HealthReason::notPaired}));
    ASSERT_EQ(armed.startRefusedAt(), at);

    // The pass bears the same time as the refusal, so it is not a later one and cannot release it.
    pass(at, false);
    EXPECT_EQ(armed.startRefusedAt(), at) << "held at the refusal's own time";
    EXPECT_EQ(checks, 0) << "nothing promoted and no release due: the check is never run";
    // One second later a release is possible, but notPaired is still red, so the refusal stays
    // with its original time.
    check = PreMeetingCheckResult::evaluate(Reasons{HealthReason::notPaired});
    pass(at + std::chrono::seconds(1), false);
    EXPECT_EQ(armed.startRefusedAt(), at) << "held while the check stays red";

    // diskLow is only amber, so the refusal is released. The health then shows diskLow alone: the
    // new check replaces the refused reason and is not added to it.
    check = PreMeetingCheckResult::evaluate(Reasons{HealthReason::diskLow});
    pass(at + std::chrono::seconds(2), false);
    EXPECT_FALSE(armed.startRefusedAt());
    EXPECT_EQ(state(), RecordingHealthState::problem({HealthReason::diskLow}));
}

TEST_F(ArmedHealthTest, ARefusalNeverDisturbsARunningOrPausedRecording) {
    // The elapsed seconds are compared too, so a refusal may not even restart the count. It also
    // leaves no refusal time behind, which a later pass would otherwise have to release.
    health().goRecording(3, {});
    armed.refuseStart({HealthReason::recordingDisabledByOrg}, at);
    EXPECT_EQ(state(), RecordingHealthState::recording(3, {}));
    health().goPaused(4);
    armed.refuseStart({HealthReason::recordingDisabledByOrg}, at);
    EXPECT_EQ(state(), RecordingHealthState::paused(4));
    EXPECT_FALSE(armed.startRefusedAt());
}

}  // namespace
}  // namespace ruzovired::testing
