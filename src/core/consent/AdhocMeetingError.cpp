/*
 * Builds each kind of ad-hoc meeting error through its own factory. The private constructor fixes
 * the kind and the what() text, then the factory fills in just the fields that belong to that
 * kind, leaving the others at their defaults.
 */
#include "consent/AdhocMeetingError.h"

#include <utility>

#include <fmt/format.h>

namespace ruzovired {

AdhocMeetingError::AdhocMeetingError(Kind kind, const std::string& description)
    : std::runtime_error(description), kind_(kind) {}

AdhocMeetingError AdhocMeetingError::rateLimited(std::optional<double> retryAfter) {
    AdhocMeetingError error(Kind::rateLimited,
                            retryAfter ? fmt::format("rate limited, retry after {} s", *retryAfter)
                                       : std::string("rate limited"));
    error.retryAfter_ = retryAfter;
    return error;
}

AdhocMeetingError AdhocMeetingError::rejected(int status, std::optional<std::string> code) {
    AdhocMeetingError error(Kind::rejected,
                            fmt::format("rejected: HTTP {}{}", status, code ? " " + *code : std::string()));
    error.status_ = status;
    error.code_ = std::move(code);
    return error;
}

AdhocMeetingError AdhocMeetingError::transport(const APIError& cause) {
    // Keeps the cause's own wording in what(), while the stored copy lets callers still inspect
    // its kind.
    AdhocMeetingError error(Kind::transport, cause.what());
    error.transport_ = cause;
    return error;
}

AdhocMeetingError AdhocMeetingError::malformedResponse(std::string message) {
    // The base class takes its text first, since the next line moves the message away.
    AdhocMeetingError error(Kind::malformedResponse, message);
    error.message_ = std::move(message);
    return error;
}

AdhocMeetingError AdhocMeetingError::recordingDisabled() {
    return AdhocMeetingError(Kind::recordingDisabled, "recording is disabled for this organisation");
}

AdhocMeetingError AdhocMeetingError::readOnlySeat() {
    return AdhocMeetingError(Kind::readOnlySeat, "this seat is read-only");
}

AdhocMeetingError AdhocMeetingError::captureTokenConflict() {
    return AdhocMeetingError(Kind::captureTokenConflict, "the capture token names another meeting");
}

}  // namespace ruzovired
