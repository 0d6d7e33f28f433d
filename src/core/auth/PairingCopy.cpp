/*
 * Picks the user's text for a sign-in failure from its kind, and for a failed token exchange from
 * its status as well. An empty result tells the caller to show nothing.
 */
#include "auth/PairingCopy.h"

#include "auth/PairingCallbackError.h"

namespace ruzovired::PairingCopy {

std::optional<std::string_view> message(const PairingCallbackError& error) {
    using K = PairingCallbackError::Kind;
    switch (error.kind()) {
        case K::tokenExchangeFailed:
            // A 503 gives serverUnreachable; a 400, or the 200 of an unusable answer, gives
            // couldNotFinish.
            return error.status() >= 500 ? serverUnreachable : couldNotFinish;
        case K::mismatchedState:
        case K::staleAttempt:
            return earlierAttempt;
        case K::alreadyConsumed:
        case K::abandonedAttempt:
            return std::nullopt;
        case K::attemptExpired:
            return attemptExpiredMessage;
        case K::wrongCallbackHost:
        case K::missingCode:
            return browserDidNotFinish;
        case K::storeFailed:
            return couldNotSave;
        case K::notConfigured:
            return notConfigured;
        case K::randomUnavailable:
            return couldNotFinish;
    }
    return std::nullopt;
}

}  // namespace ruzovired::PairingCopy
