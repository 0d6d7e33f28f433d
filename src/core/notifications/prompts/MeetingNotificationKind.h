#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The two meeting prompts, in the order every loop over them runs.
enum class MeetingNotificationKind { tenMinute, oneMinute };

inline constexpr std::array kAllMeetingNotificationKinds{MeetingNotificationKind::tenMinute,
                                                         MeetingNotificationKind::oneMinute};

template <>
struct RawValues<MeetingNotificationKind> {
    static constexpr auto entries = std::to_array<std::pair<MeetingNotificationKind, std::string_view>>({
        {MeetingNotificationKind::tenMinute, "tenMinute"},
        {MeetingNotificationKind::oneMinute, "oneMinute"},
    });
};

}  // namespace ruzovired
