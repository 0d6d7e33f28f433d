/*
 * Copies the stand-alone countdown out of a surface and phrases it for a screen reader.
 */
#include "halo/cards/meeting/HaloCountdownContent.h"

#include "halo/HaloSurface.h"
#include "library/LibraryFormat.h"

namespace ruzovired {

std::optional<HaloCountdownContent> HaloCountdownContent::of(const HaloSurface& surface,
                                                             ZoneCalendar calendar) {
    const auto* countdown = surface.get<HaloCountdown>();
    // A countdown whose consent carries a card is treated just like a surface with no countdown at
    // all.
    if (!countdown || countdown->consent.card) {
        return std::nullopt;
    }
    return HaloCountdownContent{countdown->remaining, countdown->acknowledgedAt,
                                countdown->consent.workspaceName, countdown->consent.identity, calendar};
}

std::string HaloCountdownContent::accessibilityLabel() const {
    // The count is spoken as it stands, without a lower limit: 0 reads "Starting in 0".
    return "Starting in " + std::to_string(remaining) + ", Consent acknowledged " +
           LibraryFormat::clockTime(acknowledgedAt, calendar);
}

}  // namespace ruzovired
