/*
 * Guards changes of the pairing state: transition() asks isLegal() before it assigns, so a refused
 * move throws with the old state intact.
 */
#include "auth/PairingStateMachine.h"

#include "auth/PairingTransitionError.h"

namespace ruzovired {

void PairingStateMachine::transition(PairingState to) {
    if (!isLegal(state, to)) {
        throw PairingTransitionError::illegal(state, to);
    }
    state = to;
}

bool PairingStateMachine::isLegal(PairingState from, PairingState to) {
    switch (to) {
        case PairingState::unpaired:
        case PairingState::paired:
            return true;
        case PairingState::refreshing:
            return from == PairingState::paired || from == PairingState::refreshing;
        case PairingState::repairRequired:
            // Entering it again from repairRequired is legal, so repeated failures do not throw.
            return from != PairingState::unpaired;
    }
    return false;
}

}  // namespace ruzovired
