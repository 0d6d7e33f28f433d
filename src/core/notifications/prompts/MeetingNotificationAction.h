#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The two answers to a meeting prompt; the raw values are the prompt buttons' action identifiers.
enum class MeetingNotificationAction { record, skip };

template <>
struct RawValues<MeetingNotificationAction> {
    static constexpr auto entries = std::to_array<std::pair<MeetingNotificationAction, std::string_view>>({
        {MeetingNotificationAction::record, "record"},
        {MeetingNotificationAction::skip, "skip"},
    });
};

}  // namespace ruzovired
