#pragma once

#include <string>
#include <vector>

#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// The reminder before a meeting listing what stands in the way of recording it: under the caller's
// identifier (one per meeting), silent, time-sensitive, shown at once. Pure functions.
namespace PreMeetingReminderCenter {

NotificationContent content(const std::vector<std::string>& lines);
NotificationRequest request(std::string identifier, const std::vector<std::string>& lines);

}  // namespace PreMeetingReminderCenter

}  // namespace ruzovired
