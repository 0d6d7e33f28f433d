#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "support/Uuid.h"

namespace ruzovired {

// The consent question for an unplanned call. A plain value compared over every field.
struct HaloCallConsent {
    Uuid callId;
    std::optional<ConferencingPlatform> platform{};
    std::chrono::system_clock::time_point detectedAt{};
    std::optional<std::string> workspaceName{};
    std::optional<std::string> refusal{};
    std::optional<RuzoviredIdentity> identity{};
    // Opened from a call offer.
    bool fromOffer = false;
    bool duringMeeting = false;

    bool operator==(const HaloCallConsent&) const = default;
};

}  // namespace ruzovired
