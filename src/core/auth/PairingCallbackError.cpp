/*
 * Builds the exception that carries a sign-in failure. The constructor passes kind and status
 * through describe() to form the what() text, then stores both, so the text and the fields agree.
 * The status appears in the text of a failed token exchange only, as in
 * "tokenExchangeFailed(status: 400)".
 */
#include "auth/PairingCallbackError.h"

#include <string>

namespace ruzovired {
namespace {

std::string describe(PairingCallbackError::Kind kind, int status) {
    using K = PairingCallbackError::Kind;
    switch (kind) {
        case K::tokenExchangeFailed:
            return "tokenExchangeFailed(status: " + std::to_string(status) + ")";
        case K::mismatchedState:
            return "mismatchedState";
        case K::alreadyConsumed:
            return "alreadyConsumed";
        case K::attemptExpired:
            return "attemptExpired";
        case K::wrongCallbackHost:
            return "wrongCallbackHost";
        case K::staleAttempt:
            return "staleAttempt";
        case K::abandonedAttempt:
            return "abandonedAttempt";
        case K::missingCode:
            return "missingCode";
        case K::storeFailed:
            return "storeFailed";
        case K::notConfigured:
            return "notConfigured";
        case K::randomUnavailable:
            return "randomUnavailable";
    }
    // Reached only by a value outside the enumerators, since each kind returns from the switch.
    return "unknown";
}

}  // namespace

PairingCallbackError::PairingCallbackError(Kind kind, int status)
    : std::runtime_error(describe(kind, status)), kind_(kind), status_(status) {}

// The one factory that takes a status; the others leave it at 0, so equality between their errors
// comes down to the kind.
PairingCallbackError PairingCallbackError::tokenExchangeFailed(int status) {
    return PairingCallbackError(Kind::tokenExchangeFailed, status);
}

}  // namespace ruzovired
