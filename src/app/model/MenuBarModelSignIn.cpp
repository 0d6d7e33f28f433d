/*
 * Runs one browser sign-in attempt at a time. beginSignIn clears the previous attempt, obtains an
 * authorize URL, enters WaitingForBrowser, arms the timeout and opens the page. The attempt then
 * ends by cancel, by timeout, by a new beginSignIn, or through a link handed to handleOpenURL,
 * whether pasted or from the browser. signInGeneration_ tells a live attempt's callbacks from
 * stale ones, and pendingAuthorizeURL_ lets the same page be opened or offered again.
 */
#include "auth/PKCEPairing.h"
#include "auth/PairingCallbackError.h"
#include "auth/PairingCopy.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/SystemLog.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

const SystemLog& signInLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

// The old phase is copied before the setter overwrites it, because signInPhaseDidChange needs the
// phase being left.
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
    // The old timer must be cancelled before a new attempt starts, or it would end the new one
    // early.
    endPendingSignIn();
    signInWorkspaceName.reset();
    ++signInGeneration_;
    std::string authorizeURL;
    try {
        authorizeURL = pairing_->begin();
    } catch (const std::exception& error) {
        signInLog().error("beginSignIn: FAILED " + std::string(error.what()));
        // Only a PairingCallbackError can supply its own wording; anything else falls back to
        // couldNotFinish.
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
    // Stored before the page is opened, since signInBrowserDidNotOpen ignores a failure when no
    // URL is pending.
    pendingAuthorizeURL_ = authorizeURL;
    // Without a scheduler the attempt has no time limit.
    if (deps_.scheduleAfter) {
        QPointer<MenuBarModel> self(this);
        cancelPendingSignInTimeout_ = deps_.scheduleAfter(signInTimeoutSeconds, [self] {
            if (self)
                self->signInTimedOut();
        });
    }
    openSignInPage(authorizeURL);
}

// Where the opener can tell that no browser opened, the attempt stays and its link is offered.
void MenuBarModel::openSignInPage(const std::string& url) {
    if (!deps_.openSignInURL) {
        openURL(url);
        return;
    }
    QPointer<MenuBarModel> self(this);
    deps_.openSignInURL(url, [self, generation = signInGeneration_] {
        if (self)
            self->signInBrowserDidNotOpen(generation);
    });
}

void MenuBarModel::signInBrowserDidNotOpen(int generation) {
    // A late failure report must not touch another attempt: one from generation 4 is dropped once
    // a new beginSignIn has made it 5.
    if (generation != signInGeneration_ || !signInPhase_.is<SignInPhase::WaitingForBrowser>() ||
        !pendingAuthorizeURL_)
        return;
    signInLog().warning("beginSignIn: no browser opened, offering the sign-in link");
    signInLinkOffered_ = true;
    // The card is the only way on from here: one the user closed comes back.
    haloSignInClosedByUser = false;
    setLastError(std::string(PairingCopy::browserDidNotOpen));
    // The phase stays WaitingForBrowser, so the card is synced here directly instead of through a
    // phase change.
    deps_.flows->syncHaloSignIn();
}

std::optional<std::string> MenuBarModel::offeredSignInLink() const {
    if (!signInLinkOffered_ || !signInPhase_.is<SignInPhase::WaitingForBrowser>())
        return std::nullopt;
    return pendingAuthorizeURL_;
}

// The pasted text meets exactly the checks of a link the browser hands back: the scheme here, the
// attempt's state in the completion.
void MenuBarModel::finishSignInWithPastedLink(const std::string& text) {
    // True means the link was accepted and its completion queued, not that sign-in succeeded. The
    // error below covers a wrong scheme and a missing pairing alike.
    if (handleOpenURL(trimWhitespace(text)))
        return;
    setLastError(std::string(PairingCopy::notASignInLink));
    deps_.flows->syncHaloSignIn();
}

// Reuses the live attempt's URL: the generation and the running timeout stay as they are.
void MenuBarModel::reopenSignIn() {
    if (!signInPhase_.is<SignInPhase::WaitingForBrowser>() || !pendingAuthorizeURL_)
        return;
    signInLog().notice("reopenSignIn: re-opening the live attempt's authorize URL");
    openSignInPage(*pendingAuthorizeURL_);
}

void MenuBarModel::cancelSignIn() {
    if (!signInPhase_.is<SignInPhase::WaitingForBrowser>())
        return;
    signInLog().notice("cancelSignIn: attempt abandoned by the user");
    if (pairing_)
        pairing_->abandonPendingAttempt();
    // A browser failure still on its way for the cancelled attempt is now stale.
    ++signInGeneration_;
    endPendingSignIn();
    setLastError(std::nullopt);
    // Cleared before the phase moves, so haloSignInCandidate sees no attempt and offers no failure
    // card for a deliberate cancel.
    haloSignInAttempted_ = false;
    moveSignInPhase({SignInPhase::SignedOut{}});
}

void MenuBarModel::endPendingSignIn() {
    // The member is emptied before the call, so a cancel function runs at most once.
    if (const auto cancel = std::exchange(cancelPendingSignInTimeout_, {}))
        cancel();
    pendingAuthorizeURL_.reset();
    // The browser's failure belonged to the attempt that ends here.
    if (std::exchange(signInLinkOffered_, false))
        setLastError(std::nullopt);
}

void MenuBarModel::signInTimedOut() {
    // This timer has already fired, so its cancel function is dropped without being called.
    cancelPendingSignInTimeout_ = {};
    if (!signInPhase_.is<SignInPhase::WaitingForBrowser>())
        return;
    signInLog().notice("signInTimedOut: no callback within maxAge, attempt abandoned");
    if (pairing_)
        pairing_->abandonPendingAttempt();
    pendingAuthorizeURL_.reset();
    signInLinkOffered_ = false;
    // The message outlives the attempt: in SignedOut, the card appears only when there is an error
    // to show.
    setLastError(std::string(PairingCopy::attemptExpiredMessage));
    moveSignInPhase({SignInPhase::SignedOut{}});
}

}  // namespace ruzovired
