#pragma once

#include <optional>
#include <string_view>

namespace ruzovired {

// Why a recording stops by itself: the watched call ended, or the meeting is over and both sides
// have gone quiet.
enum class AutoStopReason { callEnded, meetingOver };

std::string_view rawValue(AutoStopReason reason);
std::optional<AutoStopReason> autoStopReasonFromRawValue(std::string_view raw);

}  // namespace ruzovired
