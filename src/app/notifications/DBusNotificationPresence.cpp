/*
 * Puts up to two questions to the bus daemon and turns the answers into granted or denied. The
 * first asks who owns the notification name; only when nobody does is the second asked, whether
 * the bus could start an owner.
 */
#include "notifications/DBusNotificationPresence.h"

#include <QDBusMessage>
#include <QStringList>

#include "notifications/NotificationServerLink.h"

namespace ruzovired {

namespace {

// Addressed to the daemon, not to the notification service, so asking does not itself start a
// server.
QDBusMessage askBus(const QDBusConnection& bus, const QString& method, const QList<QVariant>& arguments) {
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, NotificationServerLink::callTimeoutMilliseconds);
}

// An error reply or a timeout counts as no answer; the check for arguments also guards the front()
// calls in reachable().
bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

}  // namespace

DBusNotificationPresence::DBusNotificationPresence(QDBusConnection bus) : bus_(std::move(bus)) {}

NotificationAuthorizationState DBusNotificationPresence::notificationAuthorization() {
    return reachable(bus_) ? NotificationAuthorizationState::granted : NotificationAuthorizationState::denied;
}

bool DBusNotificationPresence::reachable(const QDBusConnection& bus) {
    const auto service = QString::fromLatin1(NotificationServerLink::service);
    // With a server running this one call settles it. Without one the daemon replies with an
    // error, which answered() turns into false, and the list of startable names decides.
    const auto owner = askBus(bus, QStringLiteral("GetNameOwner"), {service});
    if (answered(owner) && !owner.arguments().front().toString().isEmpty())
        return true;
    const auto activatable = askBus(bus, QStringLiteral("ListActivatableNames"), {});
    return answered(activatable) && activatable.arguments().front().toStringList().contains(service);
}

}  // namespace ruzovired
