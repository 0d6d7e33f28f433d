#pragma once

#include "model/account/PairingPublication.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the keyring's reading reaches it: the published pairing state and phase,
// the sign-in card, and the stack a paired computer brings up once its keyring opens. Main thread
// only; the model owns it and outlives it.
class ModelPairingPublication final : public PairingPublication {
  public:
    explicit ModelPairingPublication(MenuBarModel& model) : model_(model) {}

    const SignInPhase& signInPhase() const override;
    void setSignInPhase(SignInPhase phase) override;
    void signInPhaseDidChange(const SignInPhase& previous) override;
    void publishPairing(bool paired, bool residue) override;
    void keyringOpened() override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
