/*
 * Builds the errors of the hidden-meetings calls. The factories format a description from the
 * detail at hand and pass it with a kind to the constructor, which puts the shared prefix in
 * front; those given a wait, a status or a cause then also store it, so callers need not parse the
 * message.
 */
#include "meetings/hidden/MeetingHideError.h"

#include <fmt/format.h>

namespace ruzovired {

MeetingHideError::MeetingHideError(Kind kind, const std::string& description)
    : std::runtime_error("hidden meetings: " + description), kind_(kind) {}

MeetingHideError MeetingHideError::rateLimited(std::optional<double> retryAfter) {
    MeetingHideError error(Kind::rateLimited, retryAfter
                                                  ? fmt::format("rateLimited (retry after {} s)", *retryAfter)
                                                  : std::string("rateLimited"));
    error.retryAfter_ = retryAfter;
    return error;
}

MeetingHideError MeetingHideError::server(int status) {
    MeetingHideError error(Kind::server, fmt::format("server ({})", status));
    error.status_ = status;
    return error;
}

MeetingHideError MeetingHideError::transport(const APIError& cause) {
    MeetingHideError error(Kind::transport, fmt::format("transport ({})", cause.what()));
    error.transport_ = cause;
    return error;
}

// For kinds that carry no detail: the raw name is the whole description, so forbidden reads
// "hidden meetings: forbidden".
MeetingHideError MeetingHideError::refused(Kind kind) {
    return MeetingHideError(kind, std::string(rawValue(kind)));
}

}  // namespace ruzovired
