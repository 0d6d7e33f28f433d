#pragma once

#include <stdexcept>

namespace ruzovired {

// Why a sign-in (or the registration that completes it) did not finish.
class PairingCallbackError : public std::runtime_error {
  public:
    enum class Kind {
        tokenExchangeFailed,  // status: the HTTP status, 200 for an unusable 200, -1 when no HTTP answer came
        mismatchedState,      // the callback carries no state, or another attempt's
        alreadyConsumed,      // the callback's state began a code exchange within the last 300 s
        attemptExpired,       // the pending attempt is more than 300 s old
        wrongCallbackHost,    // the callback URL's host is not "auth-callback"
        staleAttempt,         // no attempt is pending
        abandonedAttempt,     // the callback belongs to an attempt the user abandoned
        missingCode,          // the callback carries no code or an empty one
        storeFailed,          // saving the tokens or the device credentials failed
        notConfigured,        // no sign-in URL can be formed from the configuration
        randomUnavailable,    // the system random generator failed; no attempt was started
    };

    static PairingCallbackError tokenExchangeFailed(int status);
    static PairingCallbackError mismatchedState() { return PairingCallbackError(Kind::mismatchedState); }
    static PairingCallbackError alreadyConsumed() { return PairingCallbackError(Kind::alreadyConsumed); }
    static PairingCallbackError attemptExpired() { return PairingCallbackError(Kind::attemptExpired); }
    static PairingCallbackError wrongCallbackHost() { return PairingCallbackError(Kind::wrongCallbackHost); }
    static PairingCallbackError staleAttempt() { return PairingCallbackError(Kind::staleAttempt); }
    static PairingCallbackError abandonedAttempt() { return PairingCallbackError(Kind::abandonedAttempt); }
    static PairingCallbackError missingCode() { return PairingCallbackError(Kind::missingCode); }
    static PairingCallbackError storeFailed() { return PairingCallbackError(Kind::storeFailed); }
    static PairingCallbackError notConfigured() { return PairingCallbackError(Kind::notConfigured); }
    static PairingCallbackError randomUnavailable() { return PairingCallbackError(Kind::randomUnavailable); }

    Kind kind() const { return kind_; }
    // The status of tokenExchangeFailed (0 for the other kinds).
    int status() const { return status_; }

    friend bool operator==(const PairingCallbackError& a, const PairingCallbackError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

  private:
    explicit PairingCallbackError(Kind kind, int status = 0);

    Kind kind_;
    int status_;
};

}  // namespace ruzovired
