#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "health/HealthReason.h"
#include "health/SilentChannelAlert.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

// The recording pill. A plain value compared over every field.
struct HaloRecording {
    // None for an unplanned recording.
    std::optional<std::string> meetingExternalId{};
    std::string title{};
    std::optional<SilentChannelAlert::Channel> silentChannel{};
    std::optional<HealthReason> degradedReason{};
    std::optional<std::chrono::system_clock::time_point> acknowledgedAt{};
    std::optional<std::string> workspaceName{};
    std::optional<ConferencingPlatform> platform{};

    bool operator==(const HaloRecording&) const = default;
};

}  // namespace ruzovired
