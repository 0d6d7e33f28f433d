#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "auth/APIError.h"
#include "consent/ConsentRejection.h"

namespace ruzovired {

// How a call of the authorization client failed.
class AuthorizationError : public std::runtime_error {
  public:
    enum class Kind {
        rejected,           // the server refused, or the API client reported a bad request
        transport,          // the API client gave up: sign-in needed, unavailable, illegal transition
        malformedResponse,  // a successful answer did not decode
    };

    static AuthorizationError rejected(ConsentRejection rejection);
    static AuthorizationError transport(APIError error);
    // `text` is the operation's word, ": " and the decoding error's description.
    static AuthorizationError malformedResponse(std::string text);

    Kind kind() const { return kind_; }
    // The refusal of rejected.
    const std::optional<ConsentRejection>& rejection() const { return rejection_; }
    // The API client's error of transport.
    const std::optional<APIError>& apiError() const { return apiError_; }
    // The text of malformedResponse ("" for the others).
    const std::string& text() const { return text_; }

    friend bool operator==(const AuthorizationError& a, const AuthorizationError& b) {
        return a.kind_ == b.kind_ && a.rejection_ == b.rejection_ && a.apiError_ == b.apiError_ &&
               a.text_ == b.text_;
    }

  private:
    AuthorizationError(Kind kind, const std::string& description);

    Kind kind_;
    std::optional<ConsentRejection> rejection_;
    std::optional<APIError> apiError_;
    std::string text_;
};

}  // namespace ruzovired
