/*
 * Passes the outcome of a keyring read on to the central model, keeping no state but the reference
 * to it. The phase goes through the model's own accessors, the pairing state and the stack's start
 * through ModelInternals.
 */
#include "model/account/ModelPairingPublication.h"

#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/signin/SignInCard.h"

namespace ruzovired {

const SignInPhase& ModelPairingPublication::signInPhase() const {
    return model_.signInPhase();
}

void ModelPairingPublication::setSignInPhase(SignInPhase phase) {
    model_.setSignInPhase(std::move(phase));
}

// Expects the new phase to be set already, as only the one left is handed over.
void ModelPairingPublication::signInPhaseDidChange(const SignInPhase& previous) {
    model_.flowMap().signInCard().phaseDidChange(previous);
}

void ModelPairingPublication::publishPairing(bool paired, bool residue) {
    ModelInternals::of(model_).setPaired(model_, paired, residue);
}

void ModelPairingPublication::keyringOpened() {
    ModelInternals::of(model_).startStackIfPaired();
}

}  // namespace ruzovired
