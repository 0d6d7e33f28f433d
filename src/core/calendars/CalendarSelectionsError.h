/*
 * Fits the shared ServerCallError template to the calendar calls. The enum lists the ways a call
 * can fail, and the two specialisations supply the area's name and a text for each kind. They have
 * to be declared before anything instantiates the primary templates for this enum, which is why
 * they stand beside it.
 */
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "auth/ServerCallError.h"
#include "support/RawValue.h"

namespace ruzovired {

// The cases of CalendarSelectionsError.
enum class CalendarSelectionsErrorKind {
    rateLimited,  // retryAfter
    server,       // status
    transport,    // the API client's error
    // From here to writeFailed, each kind matches one pair of status and server code in the
    // client's table.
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
    // Raised by the client when an answer's body has the wrong shape, not named by a server code.
    malformedResponse,
};

// How a calendar selections call failed (see ServerCallError).
using CalendarSelectionsError = ServerCallError<CalendarSelectionsErrorKind>;

template <>
struct ServerCallArea<CalendarSelectionsErrorKind> {
    static constexpr std::string_view name = "calendars";
};

template <>
struct RawValues<CalendarSelectionsErrorKind> {
    using Kind = CalendarSelectionsErrorKind;
    // A new kind needs an entry here too, and because the array's size is deduced, a forgotten one
    // is not noticed at this spot. The texts follow the enumerators rather than the server's
    // codes: "readOnlySeat", not "read_only_seat".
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
