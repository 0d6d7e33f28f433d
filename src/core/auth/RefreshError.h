#pragma once

#include <stdexcept>
#include <string>

namespace ruzovired {

// Why a token refresh failed. The three repair-demanding kinds mean the stored refresh token can no
// longer be trusted and the user must sign in again; the others are worth retrying later.
class RefreshError : public std::runtime_error {
  public:
    enum class Kind {
        rejected,                    // text: the provider refused the token, or none is stored
        unreachable,                 // text: the request cannot have reached the provider
        serverUnavailable,           // status: the provider answered neither 2xx nor 400/401
        persistenceFailed,           // text: the stored tokens could not be read or written intact
        responseLostWindowClosed,    // the answer was lost and the reuse window has passed
        responseLostRetryExhausted,  // the answer was lost twice within the reuse window
        malformedResponse,           // a 2xx answer without two non-empty tokens
    };

    static RefreshError rejected(std::string text);
    static RefreshError unreachable(std::string text);
    static RefreshError serverUnavailable(int status);
    static RefreshError persistenceFailed(std::string text);
    static RefreshError responseLostWindowClosed();
    static RefreshError responseLostRetryExhausted();
    static RefreshError malformedResponse();

    Kind kind() const { return kind_; }
    // The text payload ("" for the kinds without one).
    const std::string& detail() const { return detail_; }
    // The HTTP status of serverUnavailable (0 otherwise).
    int status() const { return status_; }
    bool demandsRepair() const;

    // Names the kind and its payload, e.g. rejected("no refresh token stored") or serverUnavailable(503).
    std::string description() const { return what(); }

    friend bool operator==(const RefreshError& a, const RefreshError& b) {
        return a.kind_ == b.kind_ && a.detail_ == b.detail_ && a.status_ == b.status_;
    }

  private:
    RefreshError(Kind kind, std::string detail, int status);

    Kind kind_;
    std::string detail_;
    int status_;
};

}  // namespace ruzovired
