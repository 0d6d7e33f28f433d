#pragma once

#include <QDBusConnection>

#include "capture/permissions/NotificationAuthorizationSource.h"

namespace ruzovired {

// Whether notices can reach the user, asked of the bus itself: granted while a notification server
// owns its name or the bus can start one, denied otherwise and without a bus; there is nothing to
// ask the user, so never undecided. Each read blocks its caller on two bus calls of at most 2 s
// each, so it is never made from the main thread. Holds no state of its own beyond the bus.
class DBusNotificationPresence final : public NotificationAuthorizationSource {
  public:
    explicit DBusNotificationPresence(QDBusConnection bus = QDBusConnection::sessionBus());

    NotificationAuthorizationState notificationAuthorization() override;

    // The server runs or can be started by the bus.
    static bool reachable(const QDBusConnection& bus);

  private:
    QDBusConnection bus_;
};

}  // namespace ruzovired
