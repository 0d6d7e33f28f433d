#pragma once

#include "model/SignInPhase.h"

namespace ruzovired {

// Where the keyring's reading of the pairing goes: the published pairing state and sign-in phase,
// the sign-in card told of a phase change, and the stack a keyring that opened late brings up.
// Called on the main thread only; nothing throws.
class PairingPublication {
  public:
    virtual ~PairingPublication() = default;

    virtual const SignInPhase& signInPhase() const = 0;
    virtual void setSignInPhase(SignInPhase phase) = 0;
    // The sign-in card and the onboarding follow the phase that was left.
    virtual void signInPhaseDidChange(const SignInPhase& previous) = 0;
    // `residue`: items of a pairing are stored, but not all of them.
    virtual void publishPairing(bool paired, bool residue) = 0;
    // The keyring answered after refusing to: a paired computer's stack comes up as at the start.
    virtual void keyringOpened() = 0;
};

}  // namespace ruzovired
