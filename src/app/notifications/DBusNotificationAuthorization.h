#pragma once

#include <functional>
#include <memory>

#include "capture/permissions/NotificationAuthorizationSource.h"

namespace ruzovired {

class SystemNotificationPlacer;

// Whether notices can reach the user, as the desktop decides it: granted while a notification
// server owns its bus name or the bus can start one, denied otherwise; there is nothing to ask the
// user, so never undecided. Blocks like the placer's calls: never from the placer's thread.
class DBusNotificationAuthorization final : public NotificationAuthorizationSource {
  public:
    explicit DBusNotificationAuthorization(std::shared_ptr<SystemNotificationPlacer> placer);

    NotificationAuthorizationState notificationAuthorization() override;
    // Asks nothing: the state as it is.
    bool request();
    // Runs the callback (on the placer's thread) whenever a server starts, stops or is replaced.
    void onServerChanged(std::function<void()> callback);

  private:
    std::shared_ptr<SystemNotificationPlacer> placer_;
};

}  // namespace ruzovired
