#pragma once

#include <set>
#include <string>
#include <vector>

#include "notifications/prompts/ScheduledMeetingNotification.h"

namespace ruzovired {

// The meeting prompts that should exist now, and the meetings still live whose delivered prompts may
// stay. A plain value.
struct MeetingNotificationPlan {
    std::vector<ScheduledMeetingNotification> notifications{};
    std::set<std::string> liveMeetingIds{};

    // The identifiers of the planned prompts.
    std::set<std::string> identifiers() const {
        std::set<std::string> ids;
        for (const auto& notification : notifications) {
            ids.insert(notification.identifier());
        }
        return ids;
    }

    bool operator==(const MeetingNotificationPlan&) const = default;
};

}  // namespace ruzovired
