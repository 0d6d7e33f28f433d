#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "auth/APIError.h"
#include "support/RawValue.h"

namespace ruzovired {

// The area a thin server client's failures name in their messages ("calendars"); specialised next
// to each client's kinds.
template <typename Kind>
struct ServerCallArea;

// How one call of a thin server client failed: a rate limit, a refusal the client names by its
// code, any other refusal with its status (server), the API client's own failure (transport), or a
// success whose body did not read. `Kind` lists the client's cases, among them rateLimited, server
// and transport, with raw values. Carries no text for the user; its message, "<area>: <kind> ...",
// is for logs. A plain value.
template <typename KindT>
class ServerCallError : public std::runtime_error {
  public:
    using Kind = KindT;

    // A refusal the client names: `code` under `status` only.
    struct NamedRefusal {
        int status;
        std::string_view code;
        Kind kind;
    };

    static ServerCallError rateLimited(std::optional<double> retryAfter) {
        ServerCallError error(Kind::rateLimited,
                              retryAfter ? fmt::format("rateLimited (retry after {} s)", *retryAfter)
                                         : std::string("rateLimited"));
        error.retryAfter_ = retryAfter;
        return error;
    }
    static ServerCallError server(int status) {
        ServerCallError error(Kind::server, fmt::format("server ({})", status));
        error.status_ = status;
        return error;
    }
    static ServerCallError transport(const APIError& cause) {
        ServerCallError error(Kind::transport, fmt::format("transport ({})", cause.what()));
        error.transport_ = cause;
        return error;
    }
    // One of the client's kinds without a payload.
    static ServerCallError refused(Kind kind) { return ServerCallError(kind, std::string(rawValue(kind))); }

    // A server code counts only with its own status (codes compared exactly); 429 is always a rate
    // limit; any other refusal is server(status); the API client's own failures are transport.
    static ServerCallError translate(const APIError& error, std::span<const NamedRefusal> named) {
        switch (error.kind()) {
            case APIError::Kind::badRequest:
                return refusalOf(400, error.text(), named);
            case APIError::Kind::rejected:
                if (error.status() == 429) {
                    return rateLimited(error.retryAfter());
                }
                return refusalOf(error.status(), error.code(), named);
            case APIError::Kind::repairRequired:
            case APIError::Kind::unavailable:
            case APIError::Kind::illegalTransition:
                break;
        }
        return transport(error);
    }

    Kind kind() const { return kind_; }
    std::optional<double> retryAfter() const { return retryAfter_; }
    // 0 unless server.
    int status() const { return status_; }
    const std::optional<APIError>& transportError() const { return transport_; }

    friend bool operator==(const ServerCallError& a, const ServerCallError& b) {
        return a.kind_ == b.kind_ && a.retryAfter_ == b.retryAfter_ && a.status_ == b.status_ &&
               a.transport_ == b.transport_;
    }

  private:
    ServerCallError(Kind kind, const std::string& description)
        : std::runtime_error(std::string(ServerCallArea<Kind>::name) + ": " + description), kind_(kind) {}

    static ServerCallError refusalOf(int status, const std::optional<std::string>& code,
                                     std::span<const NamedRefusal> named) {
        const auto found = std::find_if(named.begin(), named.end(), [&](const auto& row) {
            return row.status == status && row.code == code;
        });
        return found != named.end() ? refused(found->kind) : server(status);
    }

    Kind kind_;
    std::optional<double> retryAfter_;
    int status_ = 0;
    std::optional<APIError> transport_;
};

}  // namespace ruzovired
