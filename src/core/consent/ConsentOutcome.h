#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The user's answer for one meeting: record it on this computer, or skip it.
enum class ConsentOutcome { record, skip };

template <>
struct RawValues<ConsentOutcome> {
    static constexpr auto entries = std::to_array<std::pair<ConsentOutcome, std::string_view>>({
        {ConsentOutcome::record, "record"},
        {ConsentOutcome::skip, "skip"},
    });
};

}  // namespace ruzovired
