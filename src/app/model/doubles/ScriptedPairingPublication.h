#pragma once

#include <string>
#include <vector>

#include "model/account/PairingPublication.h"

namespace ruzovired {

// The keyring's reading as a test sees it: the published pairing and phase, and every call noted in
// order ("pairing <paired> <residue>", "phase changed", "keyring opened"). Test thread only.
class ScriptedPairingPublication final : public PairingPublication {
  public:
    SignInPhase phase;
    bool paired = false;
    bool residue = false;
    std::vector<std::string> calls;

    const SignInPhase& signInPhase() const override { return phase; }
    void setSignInPhase(SignInPhase value) override { phase = std::move(value); }
    void signInPhaseDidChange(const SignInPhase&) override { calls.emplace_back("phase changed"); }
    void publishPairing(bool isPaired, bool hasResidue) override {
        paired = isPaired;
        residue = hasResidue;
        calls.push_back(std::string("pairing ") + (isPaired ? "paired" : "unpaired") +
                        (hasResidue ? " residue" : ""));
    }
    void keyringOpened() override { calls.emplace_back("keyring opened"); }
};

}  // namespace ruzovired
