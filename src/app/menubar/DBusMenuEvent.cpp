/*
 * Writes and reads an event as one D-Bus structure; both operators must keep the same field order,
 * because the signature (isvu) follows from it.
 */
#include "menubar/DBusMenuEvent.h"

#include <QtDBus/QDBusArgument>

namespace ruzovired {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

}  // namespace ruzovired
