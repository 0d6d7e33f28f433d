#pragma once

#include <optional>

#include "meetings/calls/ConferencingPlatform.h"
#include "support/Uuid.h"

namespace ruzovired {

// The offer to record an unplanned call. A plain value.
struct HaloCallOffer {
    Uuid callId;
    std::optional<ConferencingPlatform> platform{};
    // A calendar meeting is live while the call runs.
    bool duringMeeting = false;

    bool operator==(const HaloCallOffer&) const = default;
};

}  // namespace ruzovired
