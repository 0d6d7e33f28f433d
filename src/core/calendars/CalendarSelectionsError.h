#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "auth/APIError.h"
#include "support/RawValue.h"

namespace ruzovired {

// How a calendar selections call failed: a refusal the server named with its code, a rate limit, any
// other refusal with its status, the API client's own failure (transport), or a success whose body
// did not read. Carries no text for the user; its message is for logs.
class CalendarSelectionsError : public std::runtime_error {
  public:
    enum class Kind {
        rateLimited,  // retryAfter
        server,       // status
        transport,    // the API client's error
        invalidParams,
        invalidJSON,
        unauthorized,
        forbidden,
        readOnlySeat,
        calendarNotFound,
        noCalendarConnection,
        calendarAuthExpired,
        calendarNotSelectable,
        calendarListFailed,
        readFailed,
        writeFailed,
        malformedResponse,
    };

    static CalendarSelectionsError rateLimited(std::optional<double> retryAfter);
    static CalendarSelectionsError server(int status);
    static CalendarSelectionsError transport(const APIError& error);
    // One of the kinds without a payload (invalidParams to malformedResponse).
    static CalendarSelectionsError refused(Kind kind);

    Kind kind() const { return kind_; }
    std::optional<double> retryAfter() const { return retryAfter_; }
    // 0 unless server.
    int status() const { return status_; }
    const std::optional<APIError>& transportError() const { return transport_; }

    friend bool operator==(const CalendarSelectionsError& a, const CalendarSelectionsError& b) {
        return a.kind_ == b.kind_ && a.retryAfter_ == b.retryAfter_ && a.status_ == b.status_ &&
               a.transport_ == b.transport_;
    }

  private:
    CalendarSelectionsError(Kind kind, const std::string& description);

    Kind kind_;
    std::optional<double> retryAfter_;
    int status_ = 0;
    std::optional<APIError> transport_;
};

template <>
struct RawValues<CalendarSelectionsError::Kind> {
    using Kind = CalendarSelectionsError::Kind;
    static constexpr auto entries = std::to_array<std::pair<Kind, std::string_view>>({
        {Kind::rateLimited, "rateLimited"},
        {Kind::server, "server"},
        {Kind::transport, "transport"},
        {Kind::invalidParams, "invalidParams"},
        {Kind::invalidJSON, "invalidJSON"},
        {Kind::unauthorized, "unauthorized"},
        {Kind::forbidden, "forbidden"},
        {Kind::readOnlySeat, "readOnlySeat"},
        {Kind::calendarNotFound, "calendarNotFound"},
        {Kind::noCalendarConnection, "noCalendarConnection"},
        {Kind::calendarAuthExpired, "calendarAuthExpired"},
        {Kind::calendarNotSelectable, "calendarNotSelectable"},
        {Kind::calendarListFailed, "calendarListFailed"},
        {Kind::readFailed, "readFailed"},
        {Kind::writeFailed, "writeFailed"},
        {Kind::malformedResponse, "malformedResponse"},
    });
};

}  // namespace ruzovired
