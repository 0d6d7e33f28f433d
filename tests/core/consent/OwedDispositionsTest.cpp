// What becomes of an owed record after its send: settled, retried later or paused.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/APIError.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AdhocOwedDrain.h"
#include "consent/AuthorizationError.h"
#include "consent/ClassificationOutcome.h"
#include "consent/ConsentRejection.h"
#include "support/CancellationError.h"

namespace ruzovired {
namespace {

using Disposition = AdhocOwedDrain::Disposition;
using Fate = AdhocOwedDrain::ClassificationFate;
using Instant = AdhocOwedDrain::Instant;
using std::chrono::seconds;

// A fixed time in place of the clock, so expected retry times can be compared exactly.
const Instant kDispositionNow =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{14};

// A retry carries an absolute time, not a delay. With the fixed time above, retryIn(60) is the
// instant one minute later.
Disposition retryIn(int wait) {
    return Disposition::retry(kDispositionNow + seconds{wait});
}

// Puts an error into an exception_ptr without a throw in the test. The static type of the argument
// is what gets stored, so callers must pass the concrete error and not a reference to a base
// class, which would be sliced.
template <class Error>
std::exception_ptr failure(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// Wraps a server refusal the way the mark and revocation functions expect it. The ad-hoc
// retirements have an error type of their own and build theirs separately.
std::exception_ptr refused(ConsentRejection rejection) {
    return failure(AuthorizationError::rejected(std::move(rejection)));
}

// The same wrapping for a request that failed below the level of a server refusal, such as an
// unavailable server or a needed repair.
std::exception_ptr authorizationTransport(APIError error) {
    return failure(AuthorizationError::transport(std::move(error)));
}

struct Case {
    std::string name;
    // Null stands for a send that succeeded.
    std::exception_ptr error;
    // Picks the rung of the retry ladder: 0 gives 60 seconds and 1 gives 300. Outcomes that
    // settle, pause or use a fixed wait ignore it.
    std::int64_t attempts;
    Disposition expected;
};

using Decide = Disposition (*)(const std::exception_ptr&, std::int64_t, Instant);

// Works for the three functions that judge an exception_ptr. Classification takes an outcome value
// instead and therefore has its own loop at the end.
void expectAll(Decide decide, const std::vector<Case>& cases) {
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decide(row.error, row.attempts, kDispositionNow), row.expected);
    }
}

// The four deciding functions share one ladder of 60, 300, 1,800, 7,200 and 21,600 seconds,
// indexed by the attempt count. Changing a rung for one kind of record alone would break this
// test.
TEST(OwedDispositionsTest, TheLadderClimbsWithTheAttemptsAndStaysOnItsLastRung) {
    const auto unavailable = authorizationTransport(APIError::unavailable("server unavailable"));
    // 9 lies past the last rung and stays at 21,600, while -1 is treated like 0, so an odd stored
    // count cannot index outside the ladder.
    const std::vector<std::pair<std::int64_t, int>> ladder{{0, 60},     {1, 300},    {2, 1'800}, {3, 7'200},
                                                           {4, 21'600}, {9, 21'600}, {-1, 60}};
    for (const auto& [attempts, wait] : ladder) {
        SCOPED_TRACE(attempts);
        EXPECT_EQ(AdhocOwedDrain::markDisposition(unavailable, attempts, kDispositionNow), retryIn(wait));
        EXPECT_EQ(AdhocOwedDrain::revocationDisposition(unavailable, attempts, kDispositionNow),
                  retryIn(wait));
        EXPECT_EQ(AdhocOwedDrain::disposition(failure(AdhocMeetingError::malformedResponse("x")), attempts,
                                              kDispositionNow),
                  retryIn(wait));
        EXPECT_EQ(
            AdhocOwedDrain::classificationFate(ClassificationOutcome::transient(), attempts, kDispositionNow),
            Fate::retry(kDispositionNow + seconds{wait}));
    }
}

// A wait named by the server replaces the ladder but is held between zero and 86,400 seconds.
// Three attempts would mean 7,200 on the ladder, which appears only in the row without a wait.
TEST(OwedDispositionsTest, AServerWaitWinsOverTheLadderAndIsBounded) {
    // 1.5 keeps its fraction and becomes 1,500 milliseconds, and -3 becomes a retry right away.
    // 1e300 has to be limited while still a double, since converting a value that large to an
    // integer tick count is undefined.
    const std::vector<std::pair<std::optional<double>, Instant>> waits{
        {5.0, kDispositionNow + seconds{5}},
        {0.0, kDispositionNow},
        {std::nullopt, kDispositionNow + seconds{7'200}},
        {1.5, kDispositionNow + std::chrono::milliseconds{1'500}},
        {1e300, kDispositionNow + seconds{86'400}},
        {-3.0, kDispositionNow},
    };
    for (const auto& [wait, expected] : waits) {
        SCOPED_TRACE(wait.value_or(-1));
        EXPECT_EQ(
            AdhocOwedDrain::markDisposition(refused(ConsentRejection::rateLimited(wait)), 3, kDispositionNow),
            Disposition::retry(expected));
        EXPECT_EQ(AdhocOwedDrain::revocationDisposition(refused(ConsentRejection::rateLimited(wait)), 3,
                                                        kDispositionNow),
                  Disposition::retry(expected));
        EXPECT_EQ(
            AdhocOwedDrain::disposition(failure(AdhocMeetingError::rateLimited(wait)), 3, kDispositionNow),
            Disposition::retry(expected));
        EXPECT_EQ(
            AdhocOwedDrain::classificationFate(ClassificationOutcome::rateLimited(wait), 3, kDispositionNow),
            Fate::retry(expected));
    }
}

// Marks settle on success, on invalid parameters, on an unknown meeting and on the codes
// no_authorization and adhoc_uses_revoke. Those two codes count as final even inside an unexpected
// 500, whereas other codes go back to the ladder.
TEST(OwedDispositionsTest, DiscardMarks) {
    // Repair and unauthorized pause, because waiting alone will not restore access. A disabled
    // recording or a read-only seat waits 21,600 seconds regardless of the count, as the rows with
    // 0 and 2 attempts show. Errors the function does not recognise, cancellation among them, are
    // retried so that the record is not lost.
    expectAll(
        AdhocOwedDrain::markDisposition,
        {
            {"success", nullptr, 7, Disposition::settled()},
            {"repair required", authorizationTransport(APIError::repairRequired()), 0, Disposition::pause()},
            {"unavailable", authorizationTransport(APIError::unavailable("down")), 1, retryIn(300)},
            {"illegal transition",
             authorizationTransport(
                 APIError::illegalTransition(PairingState::unpaired, PairingState::paired)),
             0, retryIn(60)},
            {"malformed", failure(AuthorizationError::malformedResponse("revoke: bad")), 0, retryIn(60)},
            {"server failed", refused(ConsentRejection::serverFailed("revoke_failed")), 0, retryIn(60)},
            {"final refusal", refused(ConsentRejection::authorizationRefused("no_authorization")), 0,
             Disposition::settled()},
            {"other refusal", refused(ConsentRejection::authorizationRefused("recording_revoked")), 0,
             retryIn(60)},
            {"unexpected 500 without code", refused(ConsentRejection::unexpected(500, std::nullopt)), 0,
             retryIn(60)},
            {"unexpected with a final code", refused(ConsentRejection::unexpected(500, "adhoc_uses_revoke")),
             0, Disposition::settled()},
            {"unexpected with another code", refused(ConsentRejection::unexpected(418, "teapot")), 0,
             retryIn(60)},
            {"unauthorized", refused(ConsentRejection::unauthorized()), 0, Disposition::pause()},
            {"forbidden", refused(ConsentRejection::forbidden()), 0, retryIn(60)},
            {"recording disabled", refused(ConsentRejection::recordingDisabled()), 0, retryIn(21'600)},
            {"read-only seat", refused(ConsentRejection::readOnlySeat()), 2, retryIn(21'600)},
            {"invalid JSON", refused(ConsentRejection::invalidJSON()), 0, retryIn(60)},
            {"invalid params", refused(ConsentRejection::invalidParams()), 0, Disposition::settled()},
            {"meeting not found", refused(ConsentRejection::meetingNotFound()), 0, Disposition::settled()},
            {"ad-hoc error", failure(AdhocMeetingError::captureTokenConflict()), 0, retryIn(60)},
            {"cancelled", failure(CancellationError()), 0, retryIn(60)},
            {"anything else", failure(std::runtime_error("boom")), 0, retryIn(60)},
        });
}

// Differs from the marks in three ways: a malformed response settles, invalid JSON settles, and
// refusal codes are not looked at. So no_authorization, final for a mark, is retried after 60
// seconds here. Merging the two functions would lose these differences.
TEST(OwedDispositionsTest, DiscardRevocations) {
    expectAll(
        AdhocOwedDrain::revocationDisposition,
        {
            {"success", nullptr, 7, Disposition::settled()},
            {"repair required", authorizationTransport(APIError::repairRequired()), 0, Disposition::pause()},
            {"unavailable", authorizationTransport(APIError::unavailable("down")), 0, retryIn(60)},
            {"malformed", failure(AuthorizationError::malformedResponse("revoke: bad")), 0,
             Disposition::settled()},
            {"server failed", refused(ConsentRejection::serverFailed("revoke_failed")), 0, retryIn(60)},
            {"refused, whatever the code",
             refused(ConsentRejection::authorizationRefused("no_authorization")), 0, retryIn(60)},
            {"unexpected, whatever the code", refused(ConsentRejection::unexpected(500, "adhoc_uses_revoke")),
             0, retryIn(60)},
            {"unauthorized", refused(ConsentRejection::unauthorized()), 0, Disposition::pause()},
            {"forbidden", refused(ConsentRejection::forbidden()), 0, retryIn(60)},
            {"recording disabled", refused(ConsentRejection::recordingDisabled()), 0, retryIn(21'600)},
            {"read-only seat", refused(ConsentRejection::readOnlySeat()), 0, retryIn(21'600)},
            {"invalid JSON", refused(ConsentRejection::invalidJSON()), 0, Disposition::settled()},
            {"invalid params", refused(ConsentRejection::invalidParams()), 0, Disposition::settled()},
            {"meeting not found", refused(ConsentRejection::meetingNotFound()), 0, Disposition::settled()},
            {"anything else", failure(std::runtime_error("boom")), 0, retryIn(60)},
        });
}

// Only 400, 404 and 409 settle by status, with or without a code. Other statuses climb the ladder,
// even 410, which might be taken for final; 500 after one attempt waits 300 seconds.
TEST(OwedDispositionsTest, AdhocRetirements) {
    // Leaves the code optional, so rows can show that the status decides alone.
    const auto rejected = [](int status, std::optional<std::string> code) {
        return failure(AdhocMeetingError::rejected(status, std::move(code)));
    };
    // A capture token conflict settles here but is retried as an unrecognised error in the marks
    // table. The reverse holds for unauthorized: wrapped as an authorization error it is foreign
    // to this function, so it is retried after 60 seconds and does not pause.
    expectAll(AdhocOwedDrain::disposition,
              {
                  {"success", nullptr, 7, Disposition::settled()},
                  {"400", rejected(400, "bad request"), 0, Disposition::settled()},
                  {"404", rejected(404, std::nullopt), 0, Disposition::settled()},
                  {"409, any code", rejected(409, "whatever"), 0, Disposition::settled()},
                  {"410", rejected(410, std::nullopt), 0, retryIn(60)},
                  {"401", rejected(401, std::nullopt), 0, retryIn(60)},
                  {"403", rejected(403, "forbidden"), 0, retryIn(60)},
                  {"500", rejected(500, std::nullopt), 1, retryIn(300)},
                  {"repair required", failure(AdhocMeetingError::transport(APIError::repairRequired())), 0,
                   Disposition::pause()},
                  {"unavailable", failure(AdhocMeetingError::transport(APIError::unavailable("down"))), 0,
                   retryIn(60)},
                  {"malformed", failure(AdhocMeetingError::malformedResponse("bad")), 0, retryIn(60)},
                  {"recording disabled", failure(AdhocMeetingError::recordingDisabled()), 0, retryIn(21'600)},
                  {"read-only seat", failure(AdhocMeetingError::readOnlySeat()), 0, retryIn(21'600)},
                  {"capture token conflict", failure(AdhocMeetingError::captureTokenConflict()), 0,
                   Disposition::settled()},
                  {"an authorization error", refused(ConsentRejection::unauthorized()), 0, retryIn(60)},
                  {"anything else", failure(std::runtime_error("boom")), 0, retryIn(60)},
              });
}

// Classification has more endings than the other records: success marks the record synced and a
// stale revision makes it owed again. Not found, cancelled and invalid all drop it, since none of
// these is tried again.
TEST(OwedDispositionsTest, ClassificationFates) {
    const std::vector<std::pair<ClassificationOutcome, Fate>> fates{
        {ClassificationOutcome::ok(), Fate::markSynced()},
        {ClassificationOutcome::staleRevision(), Fate::reowe()},
        {ClassificationOutcome::notFound(), Fate::drop()},
        {ClassificationOutcome::cancelled(), Fate::drop()},
        {ClassificationOutcome::invalid(), Fate::drop()},
        {ClassificationOutcome::transient(), Fate::retry(kDispositionNow + seconds{1'800})},
        {ClassificationOutcome::authPaused(), Fate::pause()},
    };
    // Two attempts select the third rung, which is why the transient row expects 1,800 seconds;
    // the other fates listed carry no time. Rate limiting is left to the server-wait test above.
    for (const auto& [outcome, fate] : fates) {
        SCOPED_TRACE(outcome.description());
        EXPECT_EQ(AdhocOwedDrain::classificationFate(outcome, 2, kDispositionNow), fate);
    }
}

}  // namespace
}  // namespace ruzovired
