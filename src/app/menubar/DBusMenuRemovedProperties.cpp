/*
 * Writes and reads the id and property names of one menu item as a D-Bus structure; both operators
 * must keep the same field order, id first.
 */
#include "menubar/DBusMenuRemovedProperties.h"

#include <QtDBus/QDBusArgument>

namespace ruzovired {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuRemovedProperties& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuRemovedProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

}  // namespace ruzovired
