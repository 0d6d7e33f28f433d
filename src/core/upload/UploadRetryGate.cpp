/*
 * Decides a retry by a ladder of checks in fixed order, each returning at once, so the first match
 * wins and reordering them changes the answer. The refusal query climbs the same ladder with no
 * superseded record and flattens the outcome to an optional sentence, so it can't tell a revoked
 * consent from a missing one. Judging a failed re-mint is separate and looks only at the
 * exception.
 */
#include "upload/UploadRetryGate.h"

#include "consent/AuthorizationError.h"
#include "consent/RecordingAuthorization.h"
#include "storage/RecordingItem.h"

namespace ruzovired {

std::string UploadRetryGate::Verdict::description() const {
    switch (kind_) {
        case Kind::remint:
            return "remint(" + text_ + ")";
        case Kind::refuse:
            return "refuse(" + text_ + ")";
        case Kind::proceed:
            return "proceed";
        case Kind::refuseRevoked:
            break;
    }
    return "refuseRevoked";
}

UploadRetryGate::Verdict UploadRetryGate::verdict(
    const RecordingItem& item, const std::optional<RecordingAuthorization>& authorization,
    const std::optional<RecordingAuthorization>& supersededRecord) {
    // A recording that is neither terminal nor parked goes ahead before its meeting or
    // authorization is looked at, so a missing meeting id doesn't refuse it.
    const bool terminal = item.upload && item.upload->phase == UploadPhase::terminal;
    if (!terminal && !item.isRetryableParked()) {
        return Verdict::proceed();
    }
    if (!item.meetingId) {
        return Verdict::refuse(noMeetingRefusal);
    }
    // Tested before remintRefusedAt, so a usable authorization lets the upload run even when an
    // earlier refusal is on record.
    if (authorization) {
        return Verdict::proceed();
    }
    if (item.remintRefusedAt) {
        return Verdict::refuse(remintRefusedSentence);
    }
    if (!item.authorizationId || item.authorizationId->empty()) {
        return Verdict::refuse(noConsentRefusal);
    }
    // The ids must match: for a recording holding auth-1, a superseded auth-1 gives refuseRevoked,
    // while a superseded auth-2 falls through to remint(auth-1).
    if (supersededRecord && supersededRecord->authorizationId == *item.authorizationId) {
        return Verdict::refuseRevoked();
    }
    return Verdict::remint(*item.authorizationId);
}

std::optional<std::string> UploadRetryGate::refusal(
    const RecordingItem& item, const std::optional<RecordingAuthorization>& authorization) {
    const auto decided = verdict(item, authorization, std::nullopt);
    switch (decided.kind()) {
        case Verdict::Kind::proceed:
            return std::nullopt;
        case Verdict::Kind::refuse:
            return decided.text();
        case Verdict::Kind::refuseRevoked:
            return std::string(remintRefusedSentence);
        case Verdict::Kind::remint:
            break;
    }
    return std::string(noConsentRefusal);
}

bool UploadRetryGate::isDefinitiveRemintRefusal(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        // An exception_ptr can't be inspected directly; rethrowing it lets the catch clauses sort
        // it by type.
        std::rethrow_exception(error);
    } catch (const AuthorizationError& failure) {
        const auto& rejection = failure.rejection();
        return failure.kind() == AuthorizationError::Kind::rejected && rejection &&
               (rejection->kind() == ConsentRejection::Kind::invalidParams ||
                rejection->kind() == ConsentRejection::Kind::meetingNotFound);
    } catch (...) {
        return false;
    }
}

}  // namespace ruzovired
