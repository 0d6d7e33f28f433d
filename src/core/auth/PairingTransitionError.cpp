/*
 * Builds the exception for a refused pairing-state move, its text naming both states, as in
 * "illegal(from: unpaired, to: refreshing)".
 */
#include "auth/PairingTransitionError.h"

#include <string>

namespace ruzovired {

PairingTransitionError::PairingTransitionError(PairingState from, PairingState to)
    : std::runtime_error("illegal(from: " + std::string(caseName(from)) +
                         ", to: " + std::string(caseName(to)) + ")"),
      from_(from),
      to_(to) {}

PairingTransitionError PairingTransitionError::illegal(PairingState from, PairingState to) {
    return {from, to};
}

}  // namespace ruzovired
