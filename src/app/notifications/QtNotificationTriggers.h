#pragma once

#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "notifications/NotificationTriggers.h"

namespace ruzovired {

// The production timers: one single-shot precise Qt timer per identifier on the event loop of the
// thread that made this object, which must also destroy it; destroying it drops every pending
// action.
class QtNotificationTriggers final : public NotificationTriggers {
  public:
    void arm(const std::string& identifier, double seconds, std::function<void()> action) override;
    void disarm(const std::string& identifier) override;

  private:
    std::map<std::string, std::unique_ptr<QTimer>> timers_;
};

}  // namespace ruzovired
