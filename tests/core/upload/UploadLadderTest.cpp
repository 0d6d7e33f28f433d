// The upload state's queries and the retry ladder: pure values, instants passed in.
#include "upload/UploadLadder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "upload/UploadCopy.h"
#include "upload/UploadState.h"

namespace ruzovired {
namespace {

using std::chrono::seconds;
using Instant = UploadState::Instant;
using UploadLadder::Failure;

const Instant kFailedAt = Instant(seconds(1'767'607'200));  // 2026-01-05T10:00:00Z

// skippedSilent has three states: unset, true and false. Only true can settle a channel that is
// not finalized.
ChannelUpload channelRecord(bool isFinalized, std::optional<bool> skippedSilent = std::nullopt) {
    auto record = ChannelUpload::fresh();
    record.isFinalized = isFinalized;
    record.skippedSilent = skippedSilent;
    return record;
}

// A state part-way through: one channel finalized, one healed restart, an old failure.
UploadState stateAt(UploadPhase phase, std::int64_t attempt,
                    std::optional<Instant> notBefore = std::nullopt) {
    // The fields get recognisable values that differ from one another where possible, so a test
    // can tell what a failure replaced from what it carried over.
    UploadState state;
    state.phase = phase;
    state.me = channelRecord(true);
    state.them = channelRecord(false);
    state.attempt = attempt;
    state.healAttempts = 1;
    state.lastError = "earlier failure";
    state.notBefore = notBefore;
    return state;
}

TEST(UploadLadder, TransientFailuresScheduleThreeReuploadsThenGiveUp) {
    struct Case {
        std::int64_t attemptBefore;
        UploadPhase phase;
        std::int64_t attemptAfter;
        std::optional<Instant> notBefore;
    };
    // The waits are 1 hour, 6 hours and 24 hours. A count of 3 or more gives up and is left as it
    // is, so 7 stays 7. A negative count is treated as 0: -2 becomes 1 with the first wait.
    const Case cases[] = {
        {0, UploadPhase::awaitingReupload, 1, kFailedAt + seconds(3'600)},
        {1, UploadPhase::awaitingReupload, 2, kFailedAt + seconds(21'600)},
        {2, UploadPhase::awaitingReupload, 3, kFailedAt + seconds(86'400)},
        {3, UploadPhase::terminal, 3, std::nullopt},
        {7, UploadPhase::terminal, 7, std::nullopt},
        {-2, UploadPhase::awaitingReupload, 1, kFailedAt + seconds(3'600)},
    };
    for (const auto& c : cases) {
        // The state starts with a time that has already passed, so a result that merely kept the
        // old schedule would fail, including in the terminal cases, where it must be cleared.
        const auto before = stateAt(UploadPhase::uploading, c.attemptBefore, kFailedAt - seconds(5));
        const auto after = UploadLadder::apply(Failure::transient, before, "PUT returned 503", kFailedAt);
        EXPECT_EQ(after.phase, c.phase) << c.attemptBefore;
        EXPECT_EQ(after.attempt, c.attemptAfter) << c.attemptBefore;
        EXPECT_EQ(after.notBefore, c.notBefore) << c.attemptBefore;
        EXPECT_EQ(after.lastError, "PUT returned 503") << c.attemptBefore;
        // A transient failure changes the schedule, not the channel records or the separate count
        // of heals.
        EXPECT_EQ(after.me, before.me);
        EXPECT_EQ(after.them, before.them);
        EXPECT_EQ(after.healAttempts, before.healAttempts);
    }
}

TEST(UploadLadder, AServerDelayReplacesTheCoolOffOnlyWhenItIsAUsableWait) {
    struct Case {
        const char* name;
        std::optional<double> serverDelay;
        seconds wait;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // With two attempts behind it the ladder's own wait is 86'400 seconds. Zero, negative, NaN,
    // infinite and absent delays fall back to it, ten seconds replaces it, and 200'000 comes out
    // as 86'400 as well.
    const Case cases[] = {
        {"ten seconds", 10, seconds(10)},
        {"more than a day", 200'000, seconds(86'400)},
        {"zero", 0, seconds(86'400)},
        {"negative", -5, seconds(86'400)},
        {"not a number", nan, seconds(86'400)},
        {"infinite", infinity, seconds(86'400)},
        {"none", std::nullopt, seconds(86'400)},
    };
    for (const auto& c : cases) {
        const auto after = UploadLadder::apply(Failure::transient, stateAt(UploadPhase::uploading, 2), "wait",
                                               kFailedAt, c.serverDelay);
        // The server's delay changes the wait only; the failure still uses up an attempt.
        EXPECT_EQ(after.attempt, 3) << c.name;
        EXPECT_EQ(after.notBefore, kFailedAt + c.wait) << c.name;
    }
}

TEST(UploadLadder, PermanentAndRepairFailuresClearTheScheduleAndKeepTheCount) {
    // A schedule is already set, and apply below is also given a server delay of 30 seconds.
    // Neither may survive, because these two phases do not wait for a time.
    const auto before = stateAt(UploadPhase::uploading, 2, kFailedAt + seconds(60));
    for (const auto& [failure, phase] : {std::pair{Failure::permanent, UploadPhase::terminal},
                                         std::pair{Failure::authRepair, UploadPhase::awaitingRepair}}) {
        const auto after = UploadLadder::apply(failure, before, "refused", kFailedAt, 30);
        // Comparing the whole state also proves that the attempt count, the heal count and both
        // channels are unchanged.
        auto expected = before;
        expected.phase = phase;
        expected.notBefore = std::nullopt;
        expected.lastError = "refused";
        EXPECT_EQ(after, expected) << rawValue(failure);
    }
}

TEST(UploadLadder, ClassifiesClientErrorsOtherThanTimeoutAndRateLimitAsPermanent) {
    // Both ends of the 4xx range are here, and the neighbours 399 and 500 are in the list below,
    // where 408 and 429 are the exceptions inside the range. No status at all, as when no response
    // came, is transient too and prints as -1.
    for (const int status : {400, 403, 404, 499}) {
        EXPECT_EQ(UploadLadder::classify(status), Failure::permanent) << status;
    }
    for (const std::optional<int> status : {std::optional(399), std::optional(408), std::optional(429),
                                            std::optional(500), std::optional(503), std::optional<int>()}) {
        EXPECT_EQ(UploadLadder::classify(status), Failure::transient) << status.value_or(-1);
    }
}

TEST(UploadState, IsDueOnlyInARunnablePhaseAndNotBeforeItsTime) {
    struct Case {
        UploadPhase phase;
        std::optional<Instant> notBefore;
        Instant now;
        bool due;
    };
    // The time is inclusive: a state is due at exactly notBefore and not one second earlier. For
    // awaitingRepair and standDown a time that has passed changes nothing, because the phase alone
    // rules them out.
    const Case cases[] = {
        {UploadPhase::pending, std::nullopt, kFailedAt, true},
        {UploadPhase::uploading, std::nullopt, kFailedAt, true},
        {UploadPhase::awaitingReupload, kFailedAt, kFailedAt - seconds(1), false},
        {UploadPhase::awaitingReupload, kFailedAt, kFailedAt, true},
        {UploadPhase::uploaded, std::nullopt, kFailedAt, false},
        {UploadPhase::awaitingRepair, kFailedAt - seconds(10), kFailedAt, false},
        {UploadPhase::terminal, std::nullopt, kFailedAt, false},
        {UploadPhase::standDown, kFailedAt - seconds(10), kFailedAt, false},
    };
    for (const auto& c : cases) {
        UploadState state;
        state.phase = c.phase;
        state.notBefore = c.notBefore;
        EXPECT_EQ(state.isDue(c.now), c.due) << rawValue(c.phase);
    }
}

TEST(UploadState, CountsAChannelSettledWhenFinalizedOrSkippedAsSilent) {
    struct Case {
        const char* name;
        std::optional<ChannelUpload> me;
        std::optional<ChannelUpload> them;
        bool allFinalized;
    };
    // A channel without a record does not hold the upload back as long as the other one is
    // settled, but no record at all does not count as finished. An explicit false for silence is
    // the same as unset.
    const Case cases[] = {
        {"no channel record", std::nullopt, std::nullopt, false},
        {"only me, finalized", channelRecord(true), std::nullopt, true},
        {"them open", channelRecord(true), channelRecord(false), false},
        {"them skipped as silent", channelRecord(true), channelRecord(false, true), true},
        {"them explicitly not silent", channelRecord(true), channelRecord(false, false), false},
    };
    for (const auto& c : cases) {
        UploadState state;
        state.setChannel(RecordingChannel::me, c.me);
        state.setChannel(RecordingChannel::them, c.them);
        // The setter must store the optional as given, including an empty one; otherwise the cases
        // without a record would test something else.
        EXPECT_EQ(state.channel(RecordingChannel::me), c.me) << c.name;
        EXPECT_EQ(state.channel(RecordingChannel::them), c.them) << c.name;
        EXPECT_EQ(state.allChannelsFinalized(), c.allFinalized) << c.name;
    }
}

TEST(UploadState, GivesTheUserASentenceForTheWaitingAndFailedPhasesOnly) {
    const std::pair<UploadPhase, std::optional<std::string_view>> cases[] = {
        {UploadPhase::pending, std::nullopt},
        {UploadPhase::uploading, "Sending to Orvik\xE2\x80\xA6"},
        {UploadPhase::uploaded, std::nullopt},
        {UploadPhase::awaitingReupload, "Orvik will try this call again later."},
        {UploadPhase::awaitingRepair, "Sign in again to send this call."},
        {UploadPhase::terminal, "Orvik couldn't transcribe this call."},
        {UploadPhase::standDown, std::nullopt},
    };
    for (const auto& [phase, sentence] : cases) {
        UploadState state;
        state.phase = phase;
        EXPECT_EQ(state.userFacingSentence(), sentence) << rawValue(phase);
    }
    // The sentence ends in the single ellipsis character, three bytes in UTF-8, and not in three
    // full stops.
    EXPECT_EQ(UploadCopy::uploading.substr(UploadCopy::uploading.size() - 3), "\xE2\x80\xA6");
}

}  // namespace
}  // namespace ruzovired
