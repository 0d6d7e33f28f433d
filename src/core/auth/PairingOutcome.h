/*
 * Holds the result of pairing as exactly one of several cases, each with only the data that
 * belongs to it. The factories wrap a case in the variant, and readers either visit value() or ask
 * as() for the one case they care about. Equality compares the case and then its payload.
 */
#pragma once

#include <string>
#include <variant>

#include "auth/Credentials.h"
#include "auth/PairingCallbackError.h"

namespace ruzovired {

// The result of the whole pairing flow (sign-in, workspace choice, registration).
class PairingOutcome {
  public:
    struct Paired {
        Credentials credentials;
        friend bool operator==(const Paired&, const Paired&) = default;
    };
    struct NotPaired {
        std::string userMessage;
        friend bool operator==(const NotPaired&, const NotPaired&) = default;
    };
    struct Failed {
        PairingCallbackError error;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // Has no data, so two of these are always equal; the operator is still needed because the
    // variant's own equality requires it of each alternative.
    struct WaitingForBrowser {
        friend bool operator==(const WaitingForBrowser&, const WaitingForBrowser&) = default;
    };
    struct SignedOut {
        friend bool operator==(const SignedOut&, const SignedOut&) = default;
    };
    using Value = std::variant<Paired, NotPaired, Failed, WaitingForBrowser, SignedOut>;

    static PairingOutcome paired(Credentials credentials) {
        return PairingOutcome(Paired{std::move(credentials)});
    }
    static PairingOutcome notPaired(std::string userMessage) {
        return PairingOutcome(NotPaired{std::move(userMessage)});
    }
    static PairingOutcome failed(PairingCallbackError error) {
        return PairingOutcome(Failed{std::move(error)});
    }
    static PairingOutcome waitingForBrowser() { return PairingOutcome(WaitingForBrowser{}); }
    static PairingOutcome signedOut() { return PairingOutcome(SignedOut{}); }

    const Value& value() const { return value_; }
    // The payload of one case, or null when the outcome is another.
    template <class Case>
    const Case* as() const {
        // The pointer leads into this outcome, so it must not be used after the outcome is
        // destroyed or assigned another case.
        return std::get_if<Case>(&value_);
    }

    friend bool operator==(const PairingOutcome&, const PairingOutcome&) = default;

  private:
    // Private, so outside code makes a new outcome through the named factories.
    explicit PairingOutcome(Value value) : value_(std::move(value)) {}

    Value value_;
};

}  // namespace ruzovired
