/*
 * Carries the user's workspace pick from the sign-in list to device registration, or back to
 * signed out when the environment or access token is missing.
 */
#include "auth/CredentialStore.h"
#include "auth/PairingCopy.h"
#include "model/MenuBarModel.h"
#include "support/SystemLog.h"

namespace ruzovired {

// A pick counts only while the list is up; a second pick before the first one's registration has
// begun is ignored.
void MenuBarModel::selectOrg(const RuzoviredOrg& org) {
    if (!signInPhase_.is<SignInPhase::PickOrg>() || selectOrgInFlight_)
        return;
    if (!env_) {
        SystemLog("pairing").error("selectOrg: pairing not configured");
        setLastError(std::string(PairingCopy::notConfigured));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    std::optional<std::string> accessToken;
    try {
        // A token that cannot be read is treated like a missing one and leads to the same sign-in
        // message.
        accessToken = store_->load(CredentialItem::accessToken);
    } catch (const std::exception&) {
        accessToken.reset();
    }
    if (!accessToken || accessToken->empty()) {
        setLastError("Session expired before the workspace was chosen. Sign in again.");
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    signInWorkspaceName = org.name;
    // Taken now and not when the task runs, so registerDevice is given the sign-in that this pick
    // belonged to.
    const int generation = signInGeneration_;
    selectOrgInFlight_ = true;
    postToMain([orgId = org.id, accessToken = *accessToken, env = *env_, generation](MenuBarModel& model) {
        model.selectOrgInFlight_ = false;
        model.registerDevice(orgId, accessToken, env, generation);
    });
}

}  // namespace ruzovired
