/*
 * Decides whether the sign-in card holds the halo surface and what it shows. haloSignInCandidate
 * works out the card from the phase and a few flags without changing anything; syncHaloSignIn
 * compares it with the current surface and applies the difference. While onboarding has a stage,
 * it takes over and no sign-in card is offered.
 */
#include "halo/timing/HaloDelayScheduler.h"
#include "model/MenuBarModel.h"

namespace ruzovired {

// A user's close hides the card for the rest of a running attempt, never a failed one.
std::optional<HaloSignIn> MenuBarModel::haloSignInCandidate() const {
    if (haloOnboarding_->stage)
        return std::nullopt;
    HaloSignIn card{signInViewPhase(signInPhase_),
                    signIn_->workspaceName(),
                    lastError_,
                    hasResidualCredentials_,
                    std::nullopt,
                    signIn_->offeredLink()};
    if (signInPhase_.is<SignInPhase::Paired>()) {
        // Being paired is not enough: the card shows only while this flag is set, and without any
        // earlier error or start-over offer.
        if (!haloSignInShowsPaired_)
            return std::nullopt;
        card.lastError.reset();
        card.showsStartOver = false;
        if (const auto identity = signedInIdentity())
            card.email = identity->email;
        return card;
    }
    if (signInPhase_.is<SignInPhase::SignedOut>()) {
        // Plain signed-out shows no card; it takes an attempt that left a non-empty message.
        if (!haloSignInAttempted_ || !lastError_ || lastError_->empty())
            return std::nullopt;
        return card;
    }
    if (haloSignInClosedByUser)
        return std::nullopt;
    return card;
}

void MenuBarModel::syncHaloSignIn() {
    if (haloOnboarding_->stage) {
        syncHaloOnboarding();
        return;
    }
    const bool showsSignIn = haloSurface_ && haloSurface_->get<HaloSignIn>();
    const auto candidate = haloSignInCandidate();
    if (!candidate) {
        // Only a sign-in card is taken down here; a surface showing something else is left alone.
        if (showsSignIn)
            setHaloSurface(std::nullopt);
        return;
    }
    HaloSurface next(*candidate);
    if (haloSurface_ == next)
        return;
    // A card already showing may always be updated, but another surface is replaced only if
    // consentGateMayReplace allows it.
    if (!showsSignIn && !HaloSurface::consentGateMayReplace(haloSurface_))
        return;
    setHaloSurface(std::move(next));
}

void MenuBarModel::signInDwellEnded() {
    // The flags go first, so the sync below finds no candidate for a finished attempt.
    haloSignInAttempted_ = false;
    haloSignInClosedByUser = false;
    haloSignInShowsPaired_ = false;
    haloSignInDwell_->cancel();
    syncHaloSignIn();
}

// While the attempt runs the card only stays away; a finished one is forgotten.
void MenuBarModel::closeHaloSignIn() {
    if (!haloSurface_ || !haloSurface_->get<HaloSignIn>())
        return;
    if (signInPhase_.is<SignInPhase::Paired>() || signInPhase_.is<SignInPhase::SignedOut>()) {
        haloSignInAttempted_ = false;
        haloSignInClosedByUser = false;
        haloSignInShowsPaired_ = false;
        haloSignInDwell_->cancel();
        syncHaloSignIn();
    } else {
        // The attempt itself goes on; signInBrowserDidNotOpen clears this flag to bring the card
        // back.
        haloSignInClosedByUser = true;
    }
    setHaloSurface(std::nullopt);
}

}  // namespace ruzovired
