#include <algorithm>

#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/CredentialStoreError.h"
#include "model/MenuBarModel.h"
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

}  // namespace

// A keyring that refuses to answer (locked, or no Secret Service) says nothing about pairing: the
// computer is then shown neither paired nor holding leftovers, so that "Start over" cannot wipe a
// registration that is merely locked away, and the read is tried again.
void MenuBarModel::refreshCredentialPresence() {
    bool allPairing = true;
    bool any = false;
    std::optional<std::string> deviceId;
    try {
        for (const auto item : kAllCredentialItems) {
            const auto value = store_->load(item);
            const bool present = value && !value->empty();
            any = any || present;
            if (isPairingItem(item) && !present)
                allPairing = false;
            if (item == CredentialItem::deviceId && present)
                deviceId = value;
        }
    } catch (const CredentialStoreError& error) {
        credentialsLog().notice("credentials: keyring unreadable, pairing unknown — " +
                                SystemLog::privateText(error.text()));
        const bool wasUnreadable = credentialsUnreadable_;
        credentialsUnreadable_ = true;
        setPaired(false, false);
        const SignInPhase previous = signInPhase_;
        setSignInPhase(SignInPhase{SignInPhase::SignedOut{}});
        if (!wasUnreadable || previous != signInPhase_)
            signInPhaseDidChange(previous);
        scheduleCredentialRetry();
        return;
    }
    const bool wasUnreadable = credentialsUnreadable_;
    credentialsUnreadable_ = false;
    if (cancelCredentialRetry_) {
        cancelCredentialRetry_();
        cancelCredentialRetry_ = nullptr;
    }
    const SignInPhase previous = signInPhase_;
    if (allPairing) {
        setPaired(true, false);
        setSignInPhase(SignInPhase{SignInPhase::Paired{deviceId.value_or("")}});
    } else {
        setPaired(false, any);
        setSignInPhase(SignInPhase{SignInPhase::SignedOut{}});
    }
    signInPhaseDidChange(previous);
    // A keyring that opened after launch brings the stack up as construction would have.
    if (wasUnreadable && isPaired_ && env_ && !recordingStore_)
        startConsentAndCapture(*env_);
}

// A grant switched on in the sound or notification settings shows once the user comes back.
void MenuBarModel::applicationBecameActive() {
    if (credentialsUnreadable_)
        refreshCredentialPresence();
    deps_.flows->refreshNotificationAuthorization();
    deps_.flows->refreshPermissionGrants();
}

void MenuBarModel::scheduleCredentialRetry() {
    if (cancelCredentialRetry_ || !deps_.scheduleAfter)
        return;
    QPointer<MenuBarModel> self(this);
    cancelCredentialRetry_ = deps_.scheduleAfter(credentialRetrySeconds, [self] {
        if (!self)
            return;
        self->cancelCredentialRetry_ = nullptr;
        if (self->credentialsUnreadable_)
            self->refreshCredentialPresence();
    });
}

void MenuBarModel::setPaired(bool paired, bool residue) {
    publish(isPaired_, paired, &MenuBarModel::isPairedChanged);
    publish(hasResidualCredentials_, residue, &MenuBarModel::hasResidualCredentialsChanged);
}

}  // namespace ruzovired
