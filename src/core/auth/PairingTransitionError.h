#pragma once

#include <stdexcept>

#include "auth/PairingState.h"

namespace ruzovired {

// A pairing-state move the rules forbid; carries the current state and the refused target.
class PairingTransitionError : public std::runtime_error {
  public:
    static PairingTransitionError illegal(PairingState from, PairingState to);

    PairingState from() const { return from_; }
    PairingState to() const { return to_; }

    friend bool operator==(const PairingTransitionError& a, const PairingTransitionError& b) {
        return a.from_ == b.from_ && a.to_ == b.to_;
    }

  private:
    PairingTransitionError(PairingState from, PairingState to);

    PairingState from_;
    PairingState to_;
};

}  // namespace ruzovired
