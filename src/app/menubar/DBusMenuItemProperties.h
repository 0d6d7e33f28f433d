#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QVariantMap>

class QDBusArgument;

namespace ruzovired {

// The properties of one com.canonical.dbusmenu item as they travel on the bus ("(ia{sv})"), what
// a host reads of several items at once and hears of changed ones. A plain value; any thread.
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;

    bool operator==(const DBusMenuItemProperties&) const = default;
};

using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);

}  // namespace ruzovired

Q_DECLARE_METATYPE(ruzovired::DBusMenuItemProperties)
Q_DECLARE_METATYPE(ruzovired::DBusMenuItemPropertiesList)
