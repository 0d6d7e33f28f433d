#pragma once

#include <string>

#include "health/HealthReason.h"

namespace ruzovired {

// A missing permission shortly before a meeting. A plain value.
struct HaloPermissionPrompt {
    std::string meetingExternalId{};
    std::string title{};
    double secondsUntilStart = 0;
    HealthReason reason = HealthReason::micPermissionMissing;

    bool operator==(const HaloPermissionPrompt&) const = default;
};

}  // namespace ruzovired
