/*
 * Reads a done step's line; null means another step, not a missing line.
 */
#include "halo/onboarding/HaloOnboarding.h"

namespace ruzovired {

const std::optional<std::string>* HaloOnboarding::Step::nextLine() const {
    const auto* done = std::get_if<Done>(&payload_);
    return done ? &done->nextLine : nullptr;
}

}  // namespace ruzovired
