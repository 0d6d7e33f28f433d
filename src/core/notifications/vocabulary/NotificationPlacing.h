#pragma once

#include <set>
#include <string>

#include "notifications/prompts/ScheduledMeetingNotification.h"

namespace ruzovired {

// The core's seam to the desktop's notification server for meeting prompts; the application
// implements it over D-Bus. Every call blocks its caller's worker until the server has answered and
// none reports failure: placing and withdrawing are best effort, and the implementation logs what
// went wrong. Callable from any thread.
class NotificationPlacing {
  public:
    virtual ~NotificationPlacing() = default;

    // The identifiers of the application's notices not yet shown.
    virtual std::set<std::string> pending() = 0;
    // The identifiers of the application's notices still shown.
    virtual std::set<std::string> delivered() = 0;
    virtual void place(const ScheduledMeetingNotification& notification) = 0;
    // Removes the pending and the shown notices with these identifiers; an empty set asks nothing.
    virtual void withdraw(const std::set<std::string>& identifiers) = 0;
};

}  // namespace ruzovired
