/*
 * Works out a still's face name and control titles from its phase first and its flags second; both
 * methods test the phases in the same order, so the titles belong to the face named.
 */
#include "halo/scenes/PremeetingCardFixture.h"

#include <variant>

namespace ruzovired {

std::string PremeetingCardFixture::faceName() const {
    if (std::holds_alternative<HaloConsent>(phase) || std::holds_alternative<HaloCallConsent>(phase)) {
        return "consent";
    }
    if (std::holds_alternative<HaloCountdown>(phase)) {
        return "countdown";
    }
    // Tested before brief, so a still with both flags set reads "brief loading".
    if (loading) {
        return "brief loading";
    }
    return brief ? "brief open" : "pending";
}

std::vector<std::string> PremeetingCardFixture::controlTitles() const {
    if (std::holds_alternative<HaloConsent>(phase) || std::holds_alternative<HaloCallConsent>(phase)) {
        return {"Record", "Don't record"};
    }
    if (std::holds_alternative<HaloCountdown>(phase)) {
        return {};
    }
    if (offCalendar) {
        return {nudge.provider ? "Record now" : "Record"};
    }
    return {HaloMeetingCardTexts::primary(nudge.hasJoinLink, nudge.inCall, nudge.provider).title};
}

}  // namespace ruzovired
