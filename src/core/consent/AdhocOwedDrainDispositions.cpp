// The decisions the drain takes after each send: settle, retry later or pause.
#include <algorithm>
#include <cmath>

#include "auth/APIError.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AdhocOwedDrain.h"
#include "consent/AuthorizationError.h"
#include "consent/ConsentRejection.h"

namespace ruzovired {
namespace {

using Disposition = AdhocOwedDrain::Disposition;
using Instant = AdhocOwedDrain::Instant;
using RejectionKind = ConsentRejection::Kind;

// The cast turns whole seconds into the clock's own tick, so the result stays an `Instant`
// whatever resolution the platform's system clock has.
Instant after(Instant now, std::chrono::seconds wait) {
    return now + std::chrono::duration_cast<Instant::duration>(wait);
}

// Picks the rung of the ladder by the number of earlier failures: `attempts` 0 waits 60 s, 2 waits
// 1,800 s, and 4 or more stay at 21,600 s. The upper bound 4 is the last index of `backoff` and
// has to move with its length. Clamping comes before the cast because a negative count would
// otherwise turn into a huge index.
Instant atBase(std::int64_t attempts, Instant now) {
    const auto rung = static_cast<std::size_t>(std::clamp<std::int64_t>(attempts, 0, 4));
    return after(now, AdhocOwedDrain::backoff[rung]);
}

// The server's wait when it gave one, else the ladder's. The wait is bounded again here so that a
// value from anywhere else can never overflow the instant.
Instant afterServerWait(std::optional<double> retryAfter, std::int64_t attempts, Instant now) {
    // NaN and infinity are sorted out before the cast below, since converting a NaN to whole ticks
    // is undefined. They count as no answer and take the ladder.
    if (!retryAfter || !std::isfinite(*retryAfter)) {
        return atBase(attempts, now);
    }
    // A negative wait becomes 0, which makes the record due again at `now`. A wait above the
    // maximum is cut down to it. Fractions of a second survive as far as the clock's tick allows.
    const double seconds = std::clamp(*retryAfter, 0.0, ConsentRejection::maximumRetryAfterSeconds);
    return now + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
}

Disposition retryAtBase(std::int64_t attempts, Instant now) {
    return Disposition::retry(atBase(attempts, now));
}

// The wait is a fixed six hours and ignores the attempt count, unlike the ladder: a first refusal
// of this sort waits as long as a tenth.
Disposition park(Instant now) {
    return Disposition::retry(after(now, AdhocOwedDrain::parkSeconds));
}

// A transport failure that carries no API error counts as not needing repair, so it takes the
// ladder instead of pausing.
bool isRepairRequired(const std::optional<APIError>& error) {
    return error && error->kind() == APIError::Kind::repairRequired;
}

bool isMarkFinal(const std::string& code) {
    return AdhocOwedDrain::markFinalCodes().contains(code);
}

// The rows the mark and revocation rules share; nothing for the rows where they differ.
std::optional<Disposition> sharedRefusalDisposition(const ConsentRejection& rejection, std::int64_t attempts,
                                                    Instant now) {
    // Kinds that depend on the server or on permission keep the record, `unauthorized` pauses
    // without touching it, and kinds that rule out this very request settle it. The three kinds
    // that yield nothing must be decided by both callers, so moving a kind between these groups
    // changes marks and revocations alike.
    switch (rejection.kind()) {
        case RejectionKind::rateLimited:
            return Disposition::retry(afterServerWait(rejection.retryAfter(), attempts, now));
        case RejectionKind::serverFailed:
        case RejectionKind::forbidden:
            return retryAtBase(attempts, now);
        case RejectionKind::unauthorized:
            return Disposition::pause();
        case RejectionKind::recordingDisabled:
        case RejectionKind::readOnlySeat:
            return park(now);
        case RejectionKind::invalidParams:
        case RejectionKind::meetingNotFound:
            return Disposition::settled();
        case RejectionKind::authorizationRefused:
        case RejectionKind::unexpected:
        case RejectionKind::invalidJSON:
            return std::nullopt;
    }
    return std::nullopt;
}

Disposition markRefusalDisposition(const ConsentRejection& rejection, std::int64_t attempts, Instant now) {
    // The shared rows go first. What is left for the switch below is `authorizationRefused`,
    // `unexpected` and `invalidJSON`, of which only the first two look at the code. A refusal with
    // the code "no_authorization" settles the mark, while an `invalidJSON` refusal goes to the
    // default and is retried.
    if (auto shared = sharedRefusalDisposition(rejection, attempts, now)) {
        return *shared;
    }
    switch (rejection.kind()) {
        case RejectionKind::authorizationRefused:
        case RejectionKind::unexpected:
            // An unexpected refusal without a code reads "unknown", which is never final.
            return isMarkFinal(rejection.code()) ? Disposition::settled() : retryAtBase(attempts, now);
        default:
            return retryAtBase(attempts, now);
    }
}

Disposition revocationRefusalDisposition(const ConsentRejection& rejection, std::int64_t attempts,
                                         Instant now) {
    if (auto shared = sharedRefusalDisposition(rejection, attempts, now)) {
        return *shared;
    }
    // Here a revocation parts from a mark: `invalidJSON` settles it. The other two kinds left over
    // are retried whatever their code, because `markFinalCodes()` applies to marks alone.
    if (rejection.kind() == RejectionKind::invalidJSON) {
        return Disposition::settled();
    }
    return retryAtBase(attempts, now);
}

// The rules for a revocation or mark send, which differ only in a malformed response and in
// refusals; an error other than AuthorizationError retries at base.
template <class Refusal>
Disposition authorizationDisposition(const std::exception_ptr& error, std::int64_t attempts, Instant now,
                                     Disposition onMalformedResponse, Refusal onRefusal) {
    // A null pointer has to be handled before the rethrow, as `std::rethrow_exception` requires a
    // non-null one.
    if (!error) {
        return Disposition::settled();
    }
    try {
        std::rethrow_exception(error);
    } catch (const AuthorizationError& failure) {
        switch (failure.kind()) {
            case AuthorizationError::Kind::transport:
                return isRepairRequired(failure.apiError()) ? Disposition::pause()
                                                            : retryAtBase(attempts, now);
            case AuthorizationError::Kind::malformedResponse:
                return onMalformedResponse;
            case AuthorizationError::Kind::rejected:
                break;
        }
        // Of the listed kinds only `rejected` gets here, and the dereference relies on such an
        // error carrying its rejection.
        return onRefusal(*failure.rejection(), attempts, now);
    } catch (...) {
        // An exception of a foreign type says nothing about whether the server took the request,
        // so the record is kept and sent again.
        return retryAtBase(attempts, now);
    }
}

// Maps a failed close or cancel to its fate. Both actions share these rules, since the action is
// not passed in.
Disposition retirementDisposition(const AdhocMeetingError& failure, std::int64_t attempts, Instant now) {
    using Kind = AdhocMeetingError::Kind;
    switch (failure.kind()) {
        case Kind::rateLimited:
            return Disposition::retry(afterServerWait(failure.retryAfter(), attempts, now));
        case Kind::rejected: {
            const int status = failure.status();
            // These three statuses end the retirement. Another one keeps it: status 500 with
            // `attempts` 1 is due again after 300 s.
            const bool final = status == 400 || status == 404 || status == 409;
            return final ? Disposition::settled() : retryAtBase(attempts, now);
        }
        case Kind::transport:
            return isRepairRequired(failure.transportError()) ? Disposition::pause()
                                                              : retryAtBase(attempts, now);
        case Kind::malformedResponse:
            return retryAtBase(attempts, now);
        case Kind::recordingDisabled:
        case Kind::readOnlySeat:
            return park(now);
        case Kind::captureTokenConflict:
            return Disposition::settled();
    }
    // Reached only by a value outside the enumerators. The fallback keeps the record, so nothing
    // owed is lost to an unknown kind.
    return retryAtBase(attempts, now);
}

}  // namespace

// The set is built on the first call, which the language makes safe when overlapping runs get here
// together, and the reference stays valid from then on. The transparent `std::less<>` lets a
// caller look up a `std::string_view` without building a string.
const std::set<std::string, std::less<>>& AdhocOwedDrain::markFinalCodes() {
    static const std::set<std::string, std::less<>> codes{"meeting_not_found", "no_authorization",
                                                          "adhoc_uses_revoke", "invalid_params"};
    return codes;
}

AdhocOwedDrain::Disposition AdhocOwedDrain::markDisposition(const std::exception_ptr& error,
                                                            std::int64_t attempts, Instant now) {
    // A malformed response leaves the mark owed and climbs the ladder. The fallback is computed
    // before the call, even when the send succeeded, and is then simply not used.
    return authorizationDisposition(error, attempts, now, retryAtBase(attempts, now), markRefusalDisposition);
}

AdhocOwedDrain::Disposition AdhocOwedDrain::revocationDisposition(const std::exception_ptr& error,
                                                                  std::int64_t attempts, Instant now) {
    // A malformed response settles a revocation, where the same answer keeps a mark in its queue.
    return authorizationDisposition(error, attempts, now, Disposition::settled(),
                                    revocationRefusalDisposition);
}

AdhocOwedDrain::Disposition AdhocOwedDrain::disposition(const std::exception_ptr& error,
                                                        std::int64_t attempts, Instant now) {
    if (!error) {
        return Disposition::settled();
    }
    try {
        std::rethrow_exception(error);
    } catch (const AdhocMeetingError& failure) {
        return retirementDisposition(failure, attempts, now);
    } catch (...) {
        return retryAtBase(attempts, now);
    }
}

AdhocOwedDrain::ClassificationFate AdhocOwedDrain::classificationFate(const ClassificationOutcome& outcome,
                                                                      std::int64_t attempts, Instant now) {
    using Kind = ClassificationOutcome::Kind;
    // Success and failure both arrive as an outcome here, not as an exception. `drop` and
    // `markSynced` both end the sending, but only the latter records that the server took the
    // revision. `rateLimited` honours the server's wait, and `transient` uses the ladder alone.
    switch (outcome.kind()) {
        case Kind::ok:
            return ClassificationFate::markSynced();
        case Kind::staleRevision:
            // The server refused this revision, so it never took the user's latest choice: that
            // choice is owed again at the next revision instead of counting as delivered.
            return ClassificationFate::reowe();
        case Kind::notFound:
        case Kind::cancelled:
        case Kind::invalid:
            return ClassificationFate::drop();
        case Kind::rateLimited:
            return ClassificationFate::retry(afterServerWait(outcome.retryAfter(), attempts, now));
        case Kind::transient:
            return ClassificationFate::retry(atBase(attempts, now));
        case Kind::authPaused:
            return ClassificationFate::pause();
    }
    return ClassificationFate::retry(atBase(attempts, now));
}

}  // namespace ruzovired
