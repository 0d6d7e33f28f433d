#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The kind a user gives an ad-hoc meeting when classifying it.
enum class AdhocMeetingType { internalMeeting, adhoc, deal };

template <>
struct RawValues<AdhocMeetingType> {
    static constexpr auto entries = std::to_array<std::pair<AdhocMeetingType, std::string_view>>({
        {AdhocMeetingType::internalMeeting, "internal"},
        {AdhocMeetingType::adhoc, "adhoc"},
        {AdhocMeetingType::deal, "deal"},
    });
};

// The text the server expects as "meetingType".
constexpr std::string_view wire(AdhocMeetingType type) {
    return rawValue(type);
}

}  // namespace ruzovired
