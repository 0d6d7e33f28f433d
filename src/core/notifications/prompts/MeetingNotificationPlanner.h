#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "notifications/prompts/MeetingNotificationPlan.h"

namespace ruzovired {

struct RuzoviredMeeting;

// Turns the polled meetings into a plan. It plans no prompt: its one product is the set of live
// meetings (started or not, until 300 s after the end, or 14,400 s after a start without an end;
// entries of a day or more never count). Pure; `answered` takes no part.
namespace MeetingNotificationPlanner {

MeetingNotificationPlan plan(const std::vector<RuzoviredMeeting>& meetings,
                             std::chrono::system_clock::time_point now, const std::set<std::string>& answered,
                             bool recordingEnabled);

}  // namespace MeetingNotificationPlanner

}  // namespace ruzovired
