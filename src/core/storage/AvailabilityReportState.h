#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "support/StrictJson.h"

namespace ruzovired {

// How the election has reported one recording to its server.
struct AvailabilityReportState {
    std::optional<std::chrono::system_clock::time_point> lastReportedAt{};
    std::int64_t attempts{};
    // When the election stopped trying and parked the recording quietly.
    std::optional<std::chrono::system_clock::time_point> parkedQuietAt{};

    // JSON {"lastReportedAt"?, "attempts", "parkedQuietAt"?}.
    void encode(strictjson::ObjectWriter& out) const;
    static AvailabilityReportState decode(const strictjson::ObjectReader& in);

    bool operator==(const AvailabilityReportState&) const = default;
};

}  // namespace ruzovired
