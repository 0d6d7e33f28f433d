/*
 * Builds the notice's texts; episode 2 at 5 minutes gets the identifier
 * orvik.health.bothSilent.2.5.
 */
#include "health/BothSilentEscalation.h"

#include <fmt/format.h>

namespace ruzovired {

std::string BothSilentEscalation::title() const {
    return fmt::format("Orvik hasn't heard anything for {} minutes", minutes);
}

std::string BothSilentEscalation::identifier() const {
    return fmt::format("{}{}.{}", identifierPrefix, episode, minutes);
}

}  // namespace ruzovired
