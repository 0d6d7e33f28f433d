/*
 * Builds the calendar errors: each factory composes the description and fills in the one detail
 * its kind carries, if it has one. The constructor puts the area's prefix before the text, so a
 * status of 503 reads "calendars: server (503)".
 */
#include "calendars/CalendarSelectionsError.h"

#include <fmt/format.h>

namespace ruzovired {

CalendarSelectionsError::CalendarSelectionsError(Kind kind, const std::string& description)
    : std::runtime_error("calendars: " + description), kind_(kind) {}

CalendarSelectionsError CalendarSelectionsError::rateLimited(std::optional<double> retryAfter) {
    // The delay appears in the text only when it is known, as in "rateLimited (retry after 1.5
    // s)".
    CalendarSelectionsError error(
        Kind::rateLimited,
        retryAfter ? fmt::format("rateLimited (retry after {} s)", *retryAfter) : std::string("rateLimited"));
    error.retryAfter_ = retryAfter;
    return error;
}

CalendarSelectionsError CalendarSelectionsError::server(int status) {
    CalendarSelectionsError error(Kind::server, fmt::format("server ({})", status));
    error.status_ = status;
    return error;
}

CalendarSelectionsError CalendarSelectionsError::transport(const APIError& cause) {
    CalendarSelectionsError error(Kind::transport, fmt::format("transport ({})", cause.what()));
    // Keeps the cause itself besides its text, so it can still be examined.
    error.transport_ = cause;
    return error;
}

CalendarSelectionsError CalendarSelectionsError::refused(Kind kind) {
    return CalendarSelectionsError(kind, std::string(rawValue(kind)));
}

}  // namespace ruzovired
