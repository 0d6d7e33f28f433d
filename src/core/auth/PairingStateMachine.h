#pragma once

#include "auth/PairingState.h"

namespace ruzovired {

// The API client's pairing state with its legal moves. A plain value; its owner serialises access.
struct PairingStateMachine {
    explicit PairingStateMachine(PairingState state) : state(state) {}

    PairingState state;

    // True while the user has to sign in again.
    bool needsUserAction() const { return state == PairingState::repairRequired; }

    // Moves to the target when legal; otherwise throws PairingTransitionError and keeps the state.
    void transition(PairingState to);

    // unpaired and paired may be entered from anywhere; refreshing only from paired or refreshing;
    // repairRequired from paired, refreshing or repairRequired.
    static bool isLegal(PairingState from, PairingState to);
};

}  // namespace ruzovired
