#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "health/HealthReason.h"
#include "support/RawValue.h"

namespace ruzovired {

// The readiness for the next meeting: a traffic light and the reasons behind it.
struct PreMeetingCheckResult {
    enum class Traffic { green, amber, red };

    Traffic traffic = Traffic::green;
    std::vector<HealthReason> reasons;

    bool operator==(const PreMeetingCheckResult&) const = default;

    // Red with the reasons when any is red, else amber with them when any is amber, else green with
    // no reasons.
    static PreMeetingCheckResult evaluate(std::span<const HealthReason> reasons);
};

template <>
struct RawValues<PreMeetingCheckResult::Traffic> {
    using E = PreMeetingCheckResult::Traffic;
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::green, "green"},
        {E::amber, "amber"},
        {E::red, "red"},
    });
};

}  // namespace ruzovired
