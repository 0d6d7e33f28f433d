/*
 * Turns the placer's reachability check into granted or denied, reading it anew on each call
 * because no state is kept here.
 */
#include "notifications/DBusNotificationAuthorization.h"

#include "notifications/SystemNotificationPlacer.h"

namespace ruzovired {

DBusNotificationAuthorization::DBusNotificationAuthorization(std::shared_ptr<SystemNotificationPlacer> placer)
    : placer_(std::move(placer)) {}

NotificationAuthorizationState DBusNotificationAuthorization::notificationAuthorization() {
    return placer_->serverReachable() ? NotificationAuthorizationState::granted
                                      : NotificationAuthorizationState::denied;
}

// Performs a fresh read, so two requests can answer differently when a server went away or came up
// in between.
bool DBusNotificationAuthorization::request() {
    return deliversPrompts(notificationAuthorization());
}

void DBusNotificationAuthorization::onServerChanged(std::function<void()> callback) {
    placer_->setOwnerChangedHandler(std::move(callback));
}

}  // namespace ruzovired
