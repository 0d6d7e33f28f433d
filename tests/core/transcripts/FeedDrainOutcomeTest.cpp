// How a failed feed request ends a drain, the same for every feed.
#include "transcripts/FeedDrainOutcome.h"

#include <gtest/gtest.h>

#include <string>

#include "FeedTestKit.h"

namespace ruzovired {
namespace {

using Ended = FeedDrainOutcome<int>;

// Passes a table of API errors through transportOutcome and compares each result with the outcome
// in the same row. No server, loop or fixture state takes part: every row becomes its own named
// test, and int serves as the counts type because a failed request carries no counts.
struct TransportCase {
    const char* name;
    APIError error;
    Ended outcome;
};

// Status and code are weighed together: 429 is rate limited even with the code recording_disabled,
// which suppresses on a 403 but is an ordinary refusal on a 409. A refused rejection carries the
// server's code as its text, or the status when there is no code, so a bare 404 reads "rejected
// 404".
const TransportCase kTransportCases[] = {
    {"BadRequestIsRefusedWithItsText", APIError::badRequest("invalid_json"), Ended::refused("invalid_json")},
    {"RepairRequiredIsSuppressed", APIError::repairRequired(), Ended::suppressed()},
    {"UnavailableIsTransientWithItsText", APIError::unavailable("HTTP 503 after 6 attempts"),
     Ended::transient("HTTP 503 after 6 attempts")},
    {"TooManyRequestsIsRateLimitedWhateverItsCode", APIError::rejected(429, "recording_disabled", 30),
     Ended::rateLimited()},
    {"RecordingDisabledIsSuppressed", APIError::rejected(403, "recording_disabled", std::nullopt),
     Ended::suppressed()},
    {"AnotherForbiddenCodeIsRefusedWithTheCode", APIError::rejected(403, "read_only_seat", std::nullopt),
     Ended::refused("read_only_seat")},
    {"RecordingDisabledOnAnotherStatusIsRefused", APIError::rejected(409, "recording_disabled", std::nullopt),
     Ended::refused("recording_disabled")},
    {"ARejectionWithoutCodeNamesItsStatus", APIError::rejected(404, std::nullopt, std::nullopt),
     Ended::refused("rejected 404")},
    {"AnIllegalTransitionIsRefused",
     APIError::illegalTransition(PairingState::unpaired, PairingState::refreshing),
     Ended::refused("pairing state machine refused the request")},
};

class TransportOutcomeTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P(TransportOutcomeTest, AFailedRequestEndsTheDrainAsTheTableSays) {
    EXPECT_EQ(Ended::transportOutcome(GetParam().error), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(Failures, TransportOutcomeTest, ::testing::ValuesIn(kTransportCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
