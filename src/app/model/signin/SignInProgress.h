#pragma once

#include <optional>
#include <string>

#include "model/SignInPhase.h"

namespace ruzovired {

// Where the browser sign-in shows how it goes and what its end brings: the published phase and
// error, the sign-in card, the keyring's pairing state, and the stack and first run a registered
// computer brings up. Called on the main thread only; nothing throws.
class SignInProgress {
  public:
    virtual ~SignInProgress() = default;

    virtual const SignInPhase& signInPhase() const = 0;
    // Publishes the phase and tells the sign-in card of the change.
    virtual void moveSignInPhase(SignInPhase phase) = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;
    // Hands a link on as one the browser opened would be; true when a completion was started.
    virtual bool handOnOpenedURL(const std::string& url) = 0;

    // A card the user closed comes back; the next sync shows it.
    virtual void bringBackSignInCard() = 0;
    // The card forgets the attempt: no failure of it is offered.
    virtual void forgetSignInCardAttempt() = 0;
    virtual void syncSignInCard() = 0;

    // Reads the pairing from the keyring again.
    virtual void refreshCredentialPresence() = 0;
    // Items of an overtaken registration stay in the keyring: shown as leftovers.
    virtual void keepResidualCredentials() = 0;
    // The computer is registered: published as paired, the stack up, the first run moved on.
    virtual void deviceRegistered(const std::string& deviceId) = 0;
    // The end of a completed sign-in; `sameAttempt`: no newer attempt began meanwhile.
    virtual void signInCompleted(bool sameAttempt) = 0;
};

}  // namespace ruzovired
