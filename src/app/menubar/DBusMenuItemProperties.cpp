/*
 * Writes and reads an item's id and property map as one D-Bus structure; both operators must keep
 * the same field order for the values to line up.
 */
#include "menubar/DBusMenuItemProperties.h"

#include <QtDBus/QDBusArgument>

namespace ruzovired {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

}  // namespace ruzovired
