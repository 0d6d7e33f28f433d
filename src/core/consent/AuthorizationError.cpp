/*
 * Each factory composes the what() message first and then fills the one payload field that belongs
 * to its kind, leaving the others empty.
 */
#include "consent/AuthorizationError.h"

#include <utility>

namespace ruzovired {

AuthorizationError::AuthorizationError(Kind kind, const std::string& description)
    : std::runtime_error(description), kind_(kind) {}

AuthorizationError AuthorizationError::rejected(ConsentRejection rejection) {
    // The description must be taken before the move below, after which `rejection` no longer has a
    // dependable value.
    AuthorizationError error(Kind::rejected, "recording authorization " + rejection.description());
    error.rejection_ = std::move(rejection);
    return error;
}

AuthorizationError AuthorizationError::transport(APIError apiError) {
    AuthorizationError error(Kind::transport, apiError.what());
    error.apiError_ = std::move(apiError);
    return error;
}

AuthorizationError AuthorizationError::malformedResponse(std::string text) {
    AuthorizationError error(Kind::malformedResponse, "malformed answer: " + text);
    error.text_ = std::move(text);
    return error;
}

}  // namespace ruzovired
