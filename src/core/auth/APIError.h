#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "auth/PairingState.h"

namespace ruzovired {

// How a server call failed; every caller of the API client translates it into its own outcome.
class APIError : public std::runtime_error {
  public:
    enum class Kind {
        badRequest,         // 400: the server's error code, or "bad request"
        repairRequired,     // this computer must be signed in again
        unavailable,        // the server is not usable for now; the text says why
        rejected,           // any other refusal: status, code, retry-after
        illegalTransition,  // a pairing-state move the rules forbid
    };

    static APIError badRequest(std::string code);
    // Always carries the repair-required sentence of the pairing state.
    static APIError repairRequired();
    static APIError unavailable(std::string reason);
    static APIError rejected(int status, std::optional<std::string> code, std::optional<double> retryAfter);
    static APIError illegalTransition(PairingState from, PairingState to);

    Kind kind() const { return kind_; }
    // The text of badRequest, repairRequired and unavailable ("" for the others).
    const std::string& text() const { return text_; }
    // The HTTP status of rejected (0 for the others).
    int status() const { return status_; }
    // The server's error code of rejected.
    const std::optional<std::string>& code() const { return code_; }
    // Seconds from the Retry-After header of rejected.
    std::optional<double> retryAfter() const { return retryAfter_; }
    // The two states of illegalTransition.
    std::optional<PairingState> from() const { return from_; }
    std::optional<PairingState> to() const { return to_; }

    friend bool operator==(const APIError& a, const APIError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.status_ == b.status_ && a.code_ == b.code_ &&
               a.retryAfter_ == b.retryAfter_ && a.from_ == b.from_ && a.to_ == b.to_;
    }

  private:
    APIError(Kind kind, std::string description);

    Kind kind_;
    std::string text_;
    int status_ = 0;
    std::optional<std::string> code_;
    std::optional<double> retryAfter_;
    std::optional<PairingState> from_;
    std::optional<PairingState> to_;
};

}  // namespace ruzovired
