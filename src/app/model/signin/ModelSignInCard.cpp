/*
 * Answers the sign-in card from the central model at the moment of each call. Phase, error,
 * leftovers, identity and panel come from the model itself; workspace, offered link and browser
 * failure come from the browser sign-in, and the first run from its onboarding, both reached
 * through the flow map. The answers are not cached here, so two calls around a change can differ.
 */
#include "model/signin/ModelSignInCard.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/signin/BrowserSignIn.h"

namespace ruzovired {

const SignInPhase& ModelSignInCard::signInPhase() const {
    return model_.signInPhase();
}

std::optional<std::string> ModelSignInCard::lastError() const {
    return model_.lastError();
}

bool ModelSignInCard::hasResidualCredentials() const {
    return model_.hasResidualCredentials();
}

std::optional<std::string> ModelSignInCard::workspaceName() const {
    return model_.flowMap().signIn().workspaceName();
}

std::optional<std::string> ModelSignInCard::offeredLink() const {
    return model_.flowMap().signIn().offeredLink();
}

bool ModelSignInCard::browserDidNotOpen() const {
    return model_.flowMap().signIn().browserDidNotOpen();
}

// No identity and an identity without an e-mail both come out as nothing.
std::optional<std::string> ModelSignInCard::signedInEmail() const {
    const auto identity = model_.signedInIdentity();
    return identity ? identity->email : std::nullopt;
}

bool ModelSignInCard::onboardingRuns() const {
    return model_.flowMap().firstRunOnboarding().runs();
}

void ModelSignInCard::syncOnboarding() {
    model_.flowMap().firstRunOnboarding().sync();
}

std::optional<HaloSurface> ModelSignInCard::haloSurface() const {
    return model_.haloSurface();
}

void ModelSignInCard::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

}  // namespace ruzovired
