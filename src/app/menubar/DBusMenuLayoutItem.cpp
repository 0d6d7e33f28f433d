/*
 * Writes and reads one menu item as a D-Bus structure, recursing through its children. Both
 * operators have to take the fields in the same order.
 */
#include "menubar/DBusMenuLayoutItem.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusVariant>

namespace ruzovired {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // QtDBus runs this operator again for each child, which requires the type to be registered
    // with qDBusRegisterMetaType first.
    for (const auto& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // Children the target already held would otherwise stay in front of those read.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

}  // namespace ruzovired
