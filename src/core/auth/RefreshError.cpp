/*
 * Builds the errors of a failed token refresh and tells which of them require a new sign-in. Each
 * factory sets the detail or the status its kind uses and leaves the rest empty or 0. The
 * constructor turns these into the what() text, while demandsRepair() goes by the kind alone.
 */
#include "auth/RefreshError.h"

namespace ruzovired {
namespace {

// The text goes in unescaped: "rejected" with the detail expired gives rejected("expired").
std::string quoted(const char* name, const std::string& text) {
    return std::string(name) + "(\"" + text + "\")";
}

std::string describe(RefreshError::Kind kind, const std::string& detail, int status) {
    switch (kind) {
        case RefreshError::Kind::rejected:
            return quoted("rejected", detail);
        case RefreshError::Kind::unreachable:
            return quoted("unreachable", detail);
        case RefreshError::Kind::serverUnavailable:
            return "serverUnavailable(" + std::to_string(status) + ")";
        case RefreshError::Kind::persistenceFailed:
            return quoted("persistenceFailed", detail);
        case RefreshError::Kind::responseLostWindowClosed:
            return "responseLostWindowClosed";
        case RefreshError::Kind::responseLostRetryExhausted:
            return "responseLostRetryExhausted";
        case RefreshError::Kind::malformedResponse:
            return "malformedResponse";
    }
    return "unknown";
}

}  // namespace

// The base class is initialised before the members, so describe() reads the detail before it is
// moved into detail_.
RefreshError::RefreshError(Kind kind, std::string detail, int status)
    : std::runtime_error(describe(kind, detail, status)),
      kind_(kind),
      detail_(std::move(detail)),
      status_(status) {}

RefreshError RefreshError::rejected(std::string text) {
    return {Kind::rejected, std::move(text), 0};
}
RefreshError RefreshError::unreachable(std::string text) {
    return {Kind::unreachable, std::move(text), 0};
}
RefreshError RefreshError::serverUnavailable(int status) {
    return {Kind::serverUnavailable, {}, status};
}
RefreshError RefreshError::persistenceFailed(std::string text) {
    return {Kind::persistenceFailed, std::move(text), 0};
}
RefreshError RefreshError::responseLostWindowClosed() {
    return {Kind::responseLostWindowClosed, {}, 0};
}
RefreshError RefreshError::responseLostRetryExhausted() {
    return {Kind::responseLostRetryExhausted, {}, 0};
}
RefreshError RefreshError::malformedResponse() {
    return {Kind::malformedResponse, {}, 0};
}

// The other kinds, such as unreachable or serverUnavailable(503), give false, so they do not by
// themselves demand a new sign-in. A kind added later also gives false until it is listed here.
bool RefreshError::demandsRepair() const {
    return kind_ == Kind::rejected || kind_ == Kind::responseLostWindowClosed ||
           kind_ == Kind::responseLostRetryExhausted;
}

}  // namespace ruzovired
