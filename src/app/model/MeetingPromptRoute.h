#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "notifications/vocabulary/NotificationPlacing.h"

namespace ruzovired {

// Where the meeting prompts of the model's coordinator go: the notification server attached once
// the notices start. Until then no server holds a prompt of ours, so nothing is pending or shown and
// placing or withdrawing asks nothing. Thread-safe: the coordinator calls it from workers while the
// main thread attaches; a call holds the server it read, never the lock, while it blocks on it.
class MeetingPromptRoute final : public NotificationPlacing {
  public:
    void attach(std::shared_ptr<NotificationPlacing> server);
    bool isAttached() const;

    std::set<std::string> pending() override;
    std::set<std::string> delivered() override;
    void place(const ScheduledMeetingNotification& notification) override;
    void withdraw(const std::set<std::string>& identifiers) override;

  private:
    std::shared_ptr<NotificationPlacing> server() const;

    mutable std::mutex mutex_;
    std::shared_ptr<NotificationPlacing> server_;
};

}  // namespace ruzovired
