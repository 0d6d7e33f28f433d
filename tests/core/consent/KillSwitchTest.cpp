/*
 * Checks how server answers and poll results turn recording off and on again. A poll outcome or an
 * HTTP status with its code is reduced to enabled, disabled or silent, and the state object
 * applies that together with the time of observation. The mirror is tested on its own as a flag
 * shared between threads, which reads as switched off until it is first set. Silence never changes
 * the state, so a failed request neither lifts a block nor starts one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "consent/KillSwitchMirror.h"
#include "consent/KillSwitchSignal.h"
#include "consent/KillSwitchState.h"
#include "meetings/MeetingPoller.h"

namespace ruzovired {
namespace {

using Instant = KillSwitchState::Instant;
using Outcome = MeetingPoller::PollOutcome;

// Fixed instants a minute apart: t1 marks an earlier observation and t2 the one under test, so a
// refreshed time can be told from a kept one.
const Instant t1 = Instant{} + std::chrono::seconds(1'700'000'000);
const Instant t2 = t1 + std::chrono::seconds(60);

TEST(KillSwitchState, StartsAllowedWithNoInstant) {
    const KillSwitchState state;
    EXPECT_FALSE(state.isDisabled);
    EXPECT_EQ(state.observedAt, std::nullopt);
    EXPECT_EQ(KillSwitchState::disabledCode, "recording_disabled");
    EXPECT_EQ(KillSwitchState::userFacingSentence,
              "Recording is paused for your organization \u2014 ask an admin to re-enable it.");
}

// The return value reports a change of the flag, not of the whole object. The second call moves
// the instant from t1 to t2 and still returns false.
TEST(KillSwitchState, EveryDisabledSignalRefreshesTheInstantButOnlyTheFirstReportsAChange) {
    KillSwitchState state;
    EXPECT_TRUE(state.observe(KillSwitchSignal::disabled, t1));
    EXPECT_EQ(state, KillSwitchState(true, t1));
    EXPECT_FALSE(state.observe(KillSwitchSignal::disabled, t2));
    EXPECT_EQ(state, KillSwitchState(true, t2));
}

// An enabled signal returns the state to its initial value, instant included, while a silent one
// keeps both the flag and the old t1.
TEST(KillSwitchState, SignalsMoveBetweenAllowedAndOff) {
    struct Case {
        const char* name;
        KillSwitchState before;
        KillSwitchSignal signal;
        bool changed;
        KillSwitchState after;
    };
    for (const Case& c : {
             Case{"enabled on initial", {}, KillSwitchSignal::enabled, false, {}},
             Case{"enabled while off", KillSwitchState(true, t1), KillSwitchSignal::enabled, true, {}},
             Case{"silent on initial", {}, KillSwitchSignal::silent, false, {}},
             Case{"silent while off", KillSwitchState(true, t1), KillSwitchSignal::silent, false,
                  KillSwitchState(true, t1)},
             Case{"disabled on initial", {}, KillSwitchSignal::disabled, true, KillSwitchState(true, t2)},
         }) {
        KillSwitchState state = c.before;
        EXPECT_EQ(state.observe(c.signal, t2), c.changed) << c.name;
        EXPECT_EQ(state, c.after) << c.name;
    }
}

// Status 200 lifts the block whatever the code says, and 403 counts only together with
// recording_disabled. Neither the code under another status nor a different 403 has any effect.
TEST(KillSwitchState, ServerAnswersActOnlyAsOkOrTheKillSwitchRefusal) {
    struct Case {
        std::optional<int> status;
        std::optional<std::string_view> code;
        KillSwitchState expectedFromAllowed;
        KillSwitchState expectedFromOff;
    };
    const KillSwitchState off(true, t1);
    for (const Case& c : {
             Case{403, "recording_disabled", KillSwitchState(true, t2), KillSwitchState(true, t2)},
             Case{200, std::nullopt, {}, {}},
             Case{200, "recording_disabled", {}, {}},
             Case{403, "read_only_seat", {}, off},
             Case{403, std::nullopt, {}, off},
             Case{401, "recording_disabled", {}, off},
             Case{std::nullopt, "recording_disabled", {}, off},
             Case{500, std::nullopt, {}, off},
         }) {
        KillSwitchState allowed;
        KillSwitchState disabled = off;
        // The expected return follows from the end state: starting allowed, a change means ending
        // disabled, and starting off, it means ending allowed. For the 403 refusal that gives true
        // here and false below, although the second state still moves from t1 to t2.
        EXPECT_EQ(allowed.observe(c.status, c.code, t2), c.expectedFromAllowed.isDisabled)
            << c.status.value_or(-1) << " " << c.code.value_or("-");
        EXPECT_EQ(allowed, c.expectedFromAllowed) << c.status.value_or(-1) << " " << c.code.value_or("-");
        EXPECT_EQ(disabled.observe(c.status, c.code, t2), !c.expectedFromOff.isDisabled)
            << c.status.value_or(-1) << " " << c.code.value_or("-");
        EXPECT_EQ(disabled, c.expectedFromOff) << c.status.value_or(-1) << " " << c.code.value_or("-");
    }
}

// An empty feed, Polled{0}, counts as enabled because the server did answer. Cached results stay
// silent even with three entries, since they say nothing about the present setting.
TEST(KillSwitchSignalOfPoll, OnlyAFetchedFeedOrTheRefusalSpeaks) {
    struct Case {
        const char* name;
        Outcome outcome;
        KillSwitchSignal expected;
    };
    for (const Case& c : {
             Case{"polled none", {Outcome::Polled{0}}, KillSwitchSignal::enabled},
             Case{"polled some", {Outcome::Polled{4}}, KillSwitchSignal::enabled},
             Case{"failed", {Outcome::Failed{"offline"}}, KillSwitchSignal::silent},
             Case{"from cache", {Outcome::FailedFromCache{3}}, KillSwitchSignal::silent},
             Case{"floor", {Outcome::SkippedFloor{}}, KillSwitchSignal::silent},
             Case{"repair", {Outcome::SkippedRepairRequired{}}, KillSwitchSignal::silent},
             Case{"misconfigured", {Outcome::MisconfiguredClient{}}, KillSwitchSignal::silent},
             Case{"recording disabled", {Outcome::SkippedRecordingDisabled{}}, KillSwitchSignal::disabled},
         }) {
        EXPECT_EQ(c.outcome.killSwitchSignal(), c.expected) << c.name;
    }
}

// isDisabled and disabled differ on purpose before the first set: the raw flag is false, but
// isDisabled also answers true while unseeded. Callers that decide whether to record need
// isDisabled.
TEST(KillSwitchMirror, UnseededReadsAsSwitchedOffUntilTheFirstSet) {
    KillSwitchMirror mirror;
    EXPECT_FALSE(mirror.seeded());
    EXPECT_FALSE(mirror.disabled());
    EXPECT_TRUE(mirror.isDisabled());

    mirror.set(false);
    EXPECT_TRUE(mirror.seeded());
    EXPECT_FALSE(mirror.isDisabled());

    mirror.set(true);
    EXPECT_TRUE(mirror.isDisabled());
    EXPECT_TRUE(mirror.disabled());
}

// Both previous values are tried, because after set(true) a reset that only unseeded would leave
// the raw flag standing.
TEST(KillSwitchMirror, ResetUnseedsAndClearsTheFlag) {
    for (bool lastSet : {false, true}) {
        KillSwitchMirror mirror;
        mirror.set(lastSet);
        mirror.reset();
        EXPECT_FALSE(mirror.seeded()) << lastSet;
        EXPECT_FALSE(mirror.disabled()) << lastSet;
        EXPECT_TRUE(mirror.isDisabled()) << lastSet;
    }
}

TEST(KillSwitchMirror, WritesFromManyThreadsKeepTheFlagsConsistent) {
    KillSwitchMirror mirror;
    std::vector<std::jthread> writers;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run;
        // mirror is shared by reference and declared before writers, so it outlives them.
        writers.emplace_back([&mirror, i] {
            for (int n = 0; n < 1'000; ++n) {
                if (n % 3 == 0) {
                    mirror.reset();
                } else {
                    // Adding i makes neighbouring threads write opposite values: at n = 1, thread
                    // 0 sets false and thread 1 sets true.
                    mirror.set(((n + i) % 2) == 0);
                }
                (void)mirror.isDisabled();
            }
        });
    }
    // Destroying a jthread joins it, so the writers have finished before the last set. Without
    // this a late write or reset could replace the value checked below.
    writers.clear();
    mirror.set(false);
    EXPECT_FALSE(mirror.isDisabled());
}

}  // namespace
}  // namespace ruzovired
