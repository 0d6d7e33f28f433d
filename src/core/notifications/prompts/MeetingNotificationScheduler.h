#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "notifications/prompts/MeetingNotificationPlan.h"

namespace ruzovired {

class NotificationPlacing;

// The only component that places and withdraws meeting prompts (identifiers beginning
// "orvik.meeting."); other notices are never touched. Reconciling withdraws every pending prompt the
// plan does not hold and every delivered one whose meeting is no longer live, then places the plan.
//
// Thread-safe: one mutex guards the answered marks and the two serials and is never held across a
// placer call, so other calls run while one waits on the placer; the serials tell a running
// reconcile that a newer reconcile or a withdrawAll began meanwhile. Calls block on the placer.
class MeetingNotificationScheduler {
  public:
    explicit MeetingNotificationScheduler(std::shared_ptr<NotificationPlacing> placer);

    // Returns the identifiers it asked the placer to withdraw.
    std::set<std::string> reconcile(const MeetingNotificationPlan& plan);
    // The user answered a prompt of the meeting: both of its prompts go and a running reconcile
    // places none of them.
    void withdraw(const std::string& meetingExternalId);
    // Withdraws every prompt of ours and makes a running reconcile take back what it placed.
    void withdrawAll();
    // A later plan may prompt for the meeting again.
    void allowAgain(const std::string& meetingExternalId);

  private:
    void placePlanned(const MeetingNotificationPlan& plan, std::int64_t serial, std::int64_t teardown);

    std::shared_ptr<NotificationPlacing> placer_;
    std::mutex mutex_;
    std::set<std::string> answeredDuringReconcile_;
    std::int64_t planSerial_ = 0;
    std::int64_t teardownSerial_ = 0;
};

}  // namespace ruzovired
