#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The user's answer to a meeting prompt; stored as its raw text.
enum class MeetingDecision { skipped, recording };

template <>
struct RawValues<MeetingDecision> {
    static constexpr auto entries = std::to_array<std::pair<MeetingDecision, std::string_view>>({
        {MeetingDecision::skipped, "skipped"},
        {MeetingDecision::recording, "recording"},
    });
};

}  // namespace ruzovired
