#pragma once

#include <optional>
#include <string>

#include "halo/HaloSurface.h"
#include "model/SignInPhase.h"

namespace ruzovired {

// What the Halo's sign-in card reads of the central model and changes in it: the sign-in's phase,
// error and workspace, the keyring's leftovers and user, the onboarding that shows the sign-in in
// its place while it runs, and the panel. Called on the main thread only; nothing throws.
class SignInCardModel {
  public:
    virtual ~SignInCardModel() = default;

    virtual const SignInPhase& signInPhase() const = 0;
    virtual std::optional<std::string> lastError() const = 0;
    virtual bool hasResidualCredentials() const = 0;
    // The workspace the sign-in goes into, once known.
    virtual std::optional<std::string> workspaceName() const = 0;
    // The waiting attempt's sign-in page, offered to copy into a browser.
    virtual std::optional<std::string> offeredLink() const = 0;
    // The opener told that no browser opened for the waiting attempt.
    virtual bool browserDidNotOpen() const = 0;
    // The signed-in user's e-mail as the keyring holds it; nothing when none is stored.
    virtual std::optional<std::string> signedInEmail() const = 0;

    // While the onboarding runs it shows the sign-in as one of its steps.
    virtual bool onboardingRuns() const = 0;
    virtual void syncOnboarding() = 0;

    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;
};

}  // namespace ruzovired
