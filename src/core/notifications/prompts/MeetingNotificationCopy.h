#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

struct RuzoviredMeeting;

// The texts of meeting prompts.
namespace MeetingNotificationCopy {

inline constexpr std::string_view untitledMeeting = "Untitled meeting";

// The title trimmed of white space at both ends; "Untitled meeting" when nothing is left.
std::string displayTitle(const std::optional<std::string>& title);
std::string displayTitle(const RuzoviredMeeting& meeting);

}  // namespace MeetingNotificationCopy

}  // namespace ruzovired
