#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "halo/surface/HaloNudge.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

// The consent question for a meeting, alone or inside the meeting's card. A plain value compared
// over every field.
struct HaloConsent {
    using Instant = std::chrono::system_clock::time_point;

    std::string meetingExternalId{};
    std::string title{};
    std::optional<Instant> startsAt{};
    std::optional<Instant> endsAt{};
    std::optional<std::vector<RuzoviredMeeting::Attendee>> attendees{};
    std::optional<std::string> workspaceName{};
    std::optional<RuzoviredIdentity> identity{};
    std::optional<ConferencingPlatform> platform{};
    // The card answers the model's pending consent (the consent gate).
    bool answersConsentGate = false;
    // The sentence shown when the server refused.
    std::optional<std::string> refusal{};
    std::optional<std::string> attendeeSetHash{};
    bool chosenFromMenu = false;
    // The application on which the user already is in the call.
    std::optional<ConferencingPlatform> joinedOn{};
    // The meeting card in which the question is asked, when it is asked inside one.
    std::optional<HaloNudge> card{};

    bool operator==(const HaloConsent&) const = default;
};

}  // namespace ruzovired
