#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "auth/ServerCallError.h"
#include "support/RawValue.h"

namespace ruzovired {

// The cases of MeetingHideError.
enum class MeetingHideErrorKind {
    rateLimited,  // retryAfter
    server,       // status
    transport,    // the API client's error
    invalidParams,
    forbidden,
    readOnlySeat,
    meetingNotFound,
    writeFailed,
    readFailed,
    malformedResponse,
};

// How hiding, restoring or listing hidden meetings failed (see ServerCallError). Callers choose
// their own words for the user.
using MeetingHideError = ServerCallError<MeetingHideErrorKind>;

template <>
struct ServerCallArea<MeetingHideErrorKind> {
    static constexpr std::string_view name = "hidden meetings";
};

template <>
struct RawValues<MeetingHideErrorKind> {
    using Kind = MeetingHideErrorKind;
    static constexpr auto entries = std::to_array<std::pair<Kind, std::string_view>>({
        {Kind::rateLimited, "rateLimited"},
        {Kind::server, "server"},
        {Kind::transport, "transport"},
        {Kind::invalidParams, "invalidParams"},
        {Kind::forbidden, "forbidden"},
        {Kind::readOnlySeat, "readOnlySeat"},
        {Kind::meetingNotFound, "meetingNotFound"},
        {Kind::writeFailed, "writeFailed"},
        {Kind::readFailed, "readFailed"},
        {Kind::malformedResponse, "malformedResponse"},
    });
};

}  // namespace ruzovired
