#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// How much a reason puts a recording at risk. The built-in comparisons follow the declaration
// order: green < amber < red.
enum class HealthSeverity { green, amber, red };

template <>
struct RawValues<HealthSeverity> {
    static constexpr auto entries = std::to_array<std::pair<HealthSeverity, std::string_view>>({
        {HealthSeverity::green, "green"},
        {HealthSeverity::amber, "amber"},
        {HealthSeverity::red, "red"},
    });
};

}  // namespace ruzovired
