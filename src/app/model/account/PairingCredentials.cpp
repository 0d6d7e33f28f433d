/*
 * Derives the pairing from the stored keyring items and publishes it, together with the sign-in
 * phase. A refused read sets unreadable_ and schedules one retry; the retry and becameActive both
 * lead back to refresh, and the first read that succeeds clears the flag and the retry.
 * Separately, it holds the current build's token refresher and hands out a closure that renews
 * through it.
 */
#include "model/account/PairingCredentials.h"

#include <algorithm>
#include <optional>
#include <string>

#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/CredentialStoreError.h"
#include "auth/TokenRefresher.h"
#include "model/RequiredCollaborator.h"
#include "model/account/PairingPublication.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

const SystemLog& credentialsLog() {
    static const SystemLog log("pairing");
    return log;
}

bool isPairingItem(CredentialItem item) {
    return std::find(kPairingCredentialItems.begin(), kPairingCredentialItems.end(), item) !=
           kPairingCredentialItems.end();
}

// Starts from "all present" and "none present"; the loop over the items can only turn allPairing
// off and any on.
struct KeyringReading {
    bool allPairing = true;
    bool any = false;
    std::optional<std::string> deviceId;
};

// Throws CredentialStoreError when the keyring refuses to answer.
KeyringReading readKeyring(CredentialStore& store) {
    KeyringReading reading;
    for (const auto item : kAllCredentialItems) {
        const auto value = store.load(item);
        // An item stored as an empty string counts as missing.
        const bool present = value && !value->empty();
        reading.any = reading.any || present;
        if (isPairingItem(item) && !present)
            reading.allPairing = false;
        if (item == CredentialItem::deviceId && present)
            reading.deviceId = value;
    }
    return reading;
}

}  // namespace

PairingCredentials::PairingCredentials(Dependencies dependencies, PairingPublication& publication)
    : deps_(std::move(dependencies)), publication_(publication) {
    requireCollaborator("PairingCredentials", deps_.store, "a credential store");
    requireCollaborator("PairingCredentials", deps_.eventLog, "an event log");
}

PairingCredentials::~PairingCredentials() {
    cancelRetry();
}

// A keyring that refuses to answer (locked, or no Secret Service) says nothing about pairing: the
// computer is then shown neither paired nor holding leftovers, so that "Start over" cannot wipe a
// registration that is merely locked away, and the read is tried again.
void PairingCredentials::refresh() {
    KeyringReading reading;
    try {
        reading = readKeyring(*deps_.store);
    } catch (const CredentialStoreError& error) {
        credentialsLog().notice("credentials: keyring unreadable, pairing unknown — " +
                                SystemLog::privateText(error.text()));
        keyringRefused();
        return;
    }
    // Kept before the flag is cleared, since the end of this method needs it to tell a keyring
    // that has just opened from an ordinary read.
    const bool wasUnreadable = unreadable_;
    unreadable_ = false;
    cancelRetry();
    // Copied by value: signInPhase returns a reference, and the phase behind it is about to be
    // replaced.
    const SignInPhase previous = publication_.signInPhase();
    if (reading.allPairing) {
        publication_.publishPairing(true, false);
        publication_.setSignInPhase(SignInPhase{SignInPhase::Paired{reading.deviceId.value_or("")}});
    } else {
        // With one pairing item stored and another missing, this publishes not paired with
        // residue; with nothing stored, both are false.
        publication_.publishPairing(false, reading.any);
        publication_.setSignInPhase(SignInPhase{SignInPhase::SignedOut{}});
    }
    publication_.signInPhaseDidChange(previous);
    // Comes last, so the pairing and phase are already published when the stack is asked to start.
    if (wasUnreadable)
        publication_.keyringOpened();
}

void PairingCredentials::keyringRefused() {
    const bool wasUnreadable = unreadable_;
    unreadable_ = true;
    publication_.publishPairing(false, false);
    const SignInPhase previous = publication_.signInPhase();
    publication_.setSignInPhase(SignInPhase{SignInPhase::SignedOut{}});
    // The first refusal is always announced. A repeated one, 30 s later with the phase still
    // signed out, is not, so the sign-in card is not told again of an unchanged phase.
    if (!wasUnreadable || previous != publication_.signInPhase())
        publication_.signInPhaseDidChange(previous);
    scheduleRetry();
}

// If the keyring refuses again, the retry already pending stays as it is; if it answers, refresh
// cancels that retry.
void PairingCredentials::becameActive() {
    if (unreadable_)
        refresh();
}

void PairingCredentials::scheduleRetry() {
    // At most one retry is pending at a time: a set cancelRetry_ means one is already on its way.
    if (cancelRetry_ || !hookInstalledOrLogged(deps_.scheduleAfter, "the keyring's read again"))
        return;
    cancelRetry_ = deps_.scheduleAfter(retrySeconds, [flow = weak_from_this()] {
        const auto self = flow.lock();
        if (!self)
            return;
        // Cleared before the read, because this retry is spent: left set, it would make
        // scheduleRetry return early after another refusal, and the retries would end.
        self->cancelRetry_ = nullptr;
        if (self->unreadable_)
            self->refresh();
    });
}

void PairingCredentials::cancelRetry() {
    if (!cancelRetry_)
        return;
    cancelRetry_();
    cancelRetry_ = nullptr;
}

// The refresher exists even when no client of the build can be made: it needs only the keyring.
std::shared_ptr<TokenRefresher> PairingCredentials::makeRefresher(const AppEnvironment& env) {
    if (!hookInstalledOrLogged(deps_.makeTokenRefresher, "the build's token refresher"))
        return nullptr;
    refresher_ = deps_.makeTokenRefresher(env, deps_.store, deps_.eventLog);
    return refresher_;
}

std::function<void()> PairingCredentials::refreshAhead() const {
    if (!refresher_)
        return nullptr;
    // Captures the refresher itself and not this object, so the closure can run on another thread,
    // outlive the flow and keep using the same refresher after a later build replaces it.
    return [refresher = refresher_] { refresher->refresh(std::nullopt); };
}

}  // namespace ruzovired
