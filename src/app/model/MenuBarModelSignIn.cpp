#include "auth/PKCEPairing.h"
#include "auth/PairingCallbackError.h"
#include "auth/PairingCopy.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& signInLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

void MenuBarModel::moveSignInPhase(SignInPhase phase) {
    const SignInPhase previous = signInPhase_;
    setSignInPhase(std::move(phase));
    signInPhaseDidChange(previous);
}

// The browser gets the attempt's authorize page; an attempt nobody finishes ends after 300 s.
void MenuBarModel::beginSignIn() {
    if (!pairing_) {
        signInLog().error("beginSignIn: pairing not configured");
        setLastError(std::string(PairingCopy::notConfigured));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    endPendingSignIn();
    signInWorkspaceName.reset();
    ++signInGeneration_;
    std::string authorizeURL;
    try {
        authorizeURL = pairing_->begin();
    } catch (const std::exception& error) {
        signInLog().error("beginSignIn: FAILED " + std::string(error.what()));
        std::optional<std::string_view> message;
        if (const auto* callback = dynamic_cast<const PairingCallbackError*>(&error))
            message = PairingCopy::message(*callback);
        setLastError(std::string(message.value_or(PairingCopy::couldNotFinish)));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    signInLog().notice("beginSignIn: attempt begun, opening browser");
    setLastError(std::nullopt);
    moveSignInPhase({SignInPhase::WaitingForBrowser{}});
    pendingAuthorizeURL_ = authorizeURL;
    if (deps_.scheduleAfter) {
        QPointer<MenuBarModel> self(this);
        cancelPendingSignInTimeout_ = deps_.scheduleAfter(signInTimeoutSeconds, [self] {
            if (self)
                self->signInTimedOut();
        });
    }
    openURL(authorizeURL);
}

void MenuBarModel::reopenSignIn() {
    if (!signInPhase_.is<SignInPhase::WaitingForBrowser>() || !pendingAuthorizeURL_)
        return;
    signInLog().notice("reopenSignIn: re-opening the live attempt's authorize URL");
    openURL(*pendingAuthorizeURL_);
}

void MenuBarModel::cancelSignIn() {
    if (!signInPhase_.is<SignInPhase::WaitingForBrowser>())
        return;
    signInLog().notice("cancelSignIn: attempt abandoned by the user");
    if (pairing_)
        pairing_->abandonPendingAttempt();
    ++signInGeneration_;
    endPendingSignIn();
    setLastError(std::nullopt);
    haloSignInAttempted_ = false;
    moveSignInPhase({SignInPhase::SignedOut{}});
}

void MenuBarModel::endPendingSignIn() {
    if (const auto cancel = std::exchange(cancelPendingSignInTimeout_, {}))
        cancel();
    pendingAuthorizeURL_.reset();
}

void MenuBarModel::signInTimedOut() {
    cancelPendingSignInTimeout_ = {};
    if (!signInPhase_.is<SignInPhase::WaitingForBrowser>())
        return;
    signInLog().notice("signInTimedOut: no callback within maxAge, attempt abandoned");
    if (pairing_)
        pairing_->abandonPendingAttempt();
    pendingAuthorizeURL_.reset();
    setLastError(std::string(PairingCopy::attemptExpiredMessage));
    moveSignInPhase({SignInPhase::SignedOut{}});
}

}  // namespace ruzovired
