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

// How hiding, restoring or listing hidden meetings failed: a rate limit, a refusal the server named
// with its code, any other refusal with its status, the API client's own failure (transport), or a
// success whose body did not read. Carries no text for the user (callers choose their own words);
// its message is for logs.
class MeetingHideError : public std::runtime_error {
  public:
    enum class Kind {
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

    static MeetingHideError rateLimited(std::optional<double> retryAfter);
    static MeetingHideError server(int status);
    static MeetingHideError transport(const APIError& error);
    // One of the kinds without a payload (invalidParams to malformedResponse).
    static MeetingHideError refused(Kind kind);

    Kind kind() const { return kind_; }
    std::optional<double> retryAfter() const { return retryAfter_; }
    // 0 unless server.
    int status() const { return status_; }
    const std::optional<APIError>& transportError() const { return transport_; }

    friend bool operator==(const MeetingHideError& a, const MeetingHideError& b) {
        return a.kind_ == b.kind_ && a.retryAfter_ == b.retryAfter_ && a.status_ == b.status_ &&
               a.transport_ == b.transport_;
    }

  private:
    MeetingHideError(Kind kind, const std::string& description);

    Kind kind_;
    std::optional<double> retryAfter_;
    int status_ = 0;
    std::optional<APIError> transport_;
};

template <>
struct RawValues<MeetingHideError::Kind> {
    using Kind = MeetingHideError::Kind;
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
