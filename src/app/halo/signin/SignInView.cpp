/*
 * Builds the phases that carry a payload and tells which ones count as a sign-in under way; each
 * factory fills only its own payload and leaves the other empty.
 */
#include "halo/signin/SignInView.h"

#include <utility>

namespace ruzovired::SignInView {

Phase Phase::pickOrg(std::vector<RuzoviredOrg> orgs) {
    Phase phase(Kind::pickOrg);
    phase.orgs_ = std::move(orgs);
    return phase;
}

Phase Phase::paired(std::string deviceId) {
    Phase phase(Kind::paired);
    phase.deviceId_ = std::move(deviceId);
    return phase;
}

bool Phase::isSignInInProgress() const {
    return kind_ == Kind::waitingForBrowser || kind_ == Kind::pickOrg || kind_ == Kind::registering;
}

}  // namespace ruzovired::SignInView
