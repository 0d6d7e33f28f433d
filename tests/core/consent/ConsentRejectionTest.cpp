/*
 * Checks how a refused consent request becomes a typed rejection, and what that rejection then
 * reports. The tables follow the path in order: a retry header is parsed to seconds, then status,
 * code and header together select a rejection, and the rejection answers with its wire code and
 * whether it is transient. The payload a rejection carries takes part in equality, which is what
 * lets the mapping table check payloads by plain comparison. The last test pins the separate set
 * of codes that explain themselves. The tests share no state.
 */
#include "consent/ConsentRejection.h"

#include <gtest/gtest.h>

#include "consent/ConsentCodes.h"

namespace ruzovired {
namespace {

// Spaces and tabs around the number are trimmed, but a newline is not, and what remains must be a
// number to its last character, so "30s" fails. The cap applies to finite values: "1e300" fits a
// double and becomes 86,400, while "1e400" is beyond its range and gives nothing instead of the
// cap. The words "inf" and "nan", which many number parsers accept, give nothing too.
TEST(ConsentRejection, RetryAfterReadsOnlyAFiniteNonNegativeNumberAndCapsItAtADay) {
    struct Case {
        // Nothing here stands for a header that was not sent; it gives the same result as one with
        // no usable number.
        std::optional<std::string_view> header;
        std::optional<double> expected;
    };
    for (const Case& c : {
             Case{"30", 30},
             Case{" \t30 ", 30},
             Case{" 30 ", 30},
             Case{"90000", 86'400},
             Case{"1e400", std::nullopt},
             Case{"+", std::nullopt},
             Case{"2.5", 2.5},
             Case{"0", 0},
             Case{"86400", 86'400},
             Case{"86401", 86'400},
             Case{"1e300", 86'400},
             Case{std::nullopt, std::nullopt},
             Case{"", std::nullopt},
             Case{"soon", std::nullopt},
             Case{"-5", std::nullopt},
             Case{"30\n", std::nullopt},
             Case{"30s", std::nullopt},
             Case{"inf", std::nullopt},
             Case{"nan", std::nullopt},
             Case{"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
         }) {
        EXPECT_EQ(ConsentRejection::retryAfterSeconds(c.header), c.expected) << c.header.value_or("(none)");
    }
}

// Status is decided before code: 429 and 401 ignore the code they come with, and 200 or 204 gives
// no rejection even with "forbidden". The same code can therefore land differently:
// "recording_disabled" has its own case under 403 but is an authorization refusal under 409, and
// "mint_failed" is a server failure under 502 but unexpected under 500. Matching is
// case-sensitive, so "Forbidden" stays unexpected and keeps its text.
TEST(ConsentRejection, MapsEveryStatusAndCodeInTheTablesOrder) {
    using R = ConsentRejection;
    struct Case {
        int status;
        std::optional<std::string_view> code;
        std::optional<std::string_view> retryAfter;
        // Empty means that the status is no rejection at all, which differs from an unexpected
        // one.
        std::optional<ConsentRejection> expected;
    };
    for (const Case& c : {
             Case{200, "forbidden", std::nullopt, std::nullopt},
             Case{204, std::nullopt, std::nullopt, std::nullopt},
             Case{429, "anything", " 30 ", R::rateLimited(30)},
             Case{429, std::nullopt, std::nullopt, R::rateLimited(std::nullopt)},
             Case{429, std::nullopt, "Wed, 21 Oct 2015 07:28:00 GMT", R::rateLimited(std::nullopt)},
             Case{401, "recording_disabled", std::nullopt, R::unauthorized()},
             Case{401, std::nullopt, std::nullopt, R::unauthorized()},
             Case{403, "recording_disabled", std::nullopt, R::recordingDisabled()},
             Case{403, "read_only_seat", std::nullopt, R::readOnlySeat()},
             Case{403, "forbidden", std::nullopt, R::forbidden()},
             Case{403, "attendee_set_changed", std::nullopt, R::authorizationRefused("attendee_set_changed")},
             Case{403, std::nullopt, std::nullopt, R::unexpected(403, std::nullopt)},
             Case{403, "Forbidden", std::nullopt, R::unexpected(403, "Forbidden")},
             Case{502, "mint_failed", std::nullopt, R::serverFailed("mint_failed")},
             Case{502, "revoke_failed", std::nullopt, R::serverFailed("revoke_failed")},
             Case{502, "no_authorization", std::nullopt, R::authorizationRefused("no_authorization")},
             Case{502, std::nullopt, std::nullopt, R::unexpected(502, std::nullopt)},
             Case{404, "meeting_not_found", std::nullopt, R::meetingNotFound()},
             Case{404, "recording_revoked", std::nullopt, R::authorizationRefused("recording_revoked")},
             Case{400, "invalid_json", std::nullopt, R::invalidJSON()},
             Case{400, "invalid_params", std::nullopt, R::invalidParams()},
             Case{400, "bad request", std::nullopt, R::unexpected(400, "bad request")},
             Case{409, "recording_disabled", std::nullopt, R::authorizationRefused("recording_disabled")},
             Case{500, "mint_failed", std::nullopt, R::unexpected(500, "mint_failed")},
         }) {
        EXPECT_EQ(R::fromStatus(c.status, c.code, c.retryAfter), c.expected)
            << c.status << " " << c.code.value_or("(none)");
    }
}

// An unexpected rejection is judged by its status: 500 and 502 are transient, 403 and 499 are not.
// Without a code from the server it reports "unknown"; with one, such as "teapot", it passes the
// text through.
TEST(ConsentRejection, EachCaseHasItsWireCodeAndVerdict) {
    using R = ConsentRejection;
    struct Case {
        ConsentRejection rejection;
        std::string code;
        bool transient;
    };
    for (const Case& c : {
             Case{R::rateLimited(5), "rate_limited", true},
             Case{R::serverFailed("mint_failed"), "mint_failed", true},
             Case{R::authorizationRefused("no_authorization"), "no_authorization", false},
             Case{R::unexpected(403, std::nullopt), "unknown", false},
             Case{R::unexpected(499, "teapot"), "teapot", false},
             Case{R::unexpected(500, std::nullopt), "unknown", true},
             Case{R::unexpected(502, std::nullopt), "unknown", true},
             Case{R::unauthorized(), "unauthorized", false},
             Case{R::forbidden(), "forbidden", false},
             Case{R::recordingDisabled(), "recording_disabled", false},
             Case{R::readOnlySeat(), "read_only_seat", false},
             Case{R::invalidJSON(), "invalid_json", false},
             Case{R::invalidParams(), "invalid_params", false},
             Case{R::meetingNotFound(), "meeting_not_found", false},
         }) {
        EXPECT_EQ(c.rejection.code(), c.code);
        EXPECT_EQ(c.rejection.isTransient(), c.transient) << c.code;
    }
    // These guard the mapping table: if equality ignored the seconds or the status, a row with a
    // wrong payload would still pass there.
    EXPECT_NE(R::rateLimited(5), R::rateLimited(6));
    EXPECT_NE(R::rateLimited(5), R::rateLimited(std::nullopt));
    EXPECT_NE(R::unexpected(500, std::nullopt), R::unexpected(502, std::nullopt));
}

TEST(ConsentCodes, TenCodesExplainThemselves) {
    const auto& codes = ConsentCodes::selfExplaining();
    // The size together with the ten distinct names below pins the set exactly, so adding a code
    // to it must also change this test.
    EXPECT_EQ(codes.size(), 10U);
    for (const char* code :
         {"recording_disabled", "read_only_seat", "authorization_required", "authorization_invalid",
          "authorization_expired", "attendee_set_changed", "authorization_meeting_mismatch",
          "recording_revoked", "not_elected", "no_authorization"}) {
        EXPECT_TRUE(codes.contains(code)) << code;
    }
    // A code with a rejection of its own need not be in the set, and lookup is case-sensitive.
    EXPECT_FALSE(codes.contains("forbidden"));
    EXPECT_FALSE(codes.contains("READ_ONLY_SEAT"));
}

}  // namespace
}  // namespace ruzovired
