#pragma once

#include <chrono>
#include <cstdint>

#include "halo/surface/HaloConsent.h"

namespace ruzovired {

// The pre-roll countdown after consent. A plain value; each tick of `remaining` is a new value.
struct HaloCountdown {
    HaloConsent consent;
    std::int64_t remaining = 0;
    std::chrono::system_clock::time_point acknowledgedAt{};

    bool operator==(const HaloCountdown&) const = default;
};

}  // namespace ruzovired
