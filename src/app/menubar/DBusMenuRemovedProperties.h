#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QStringList>

class QDBusArgument;

namespace ruzovired {

// The names of the properties one com.canonical.dbusmenu item no longer has, as they travel on the
// bus ("(ias)") in the signal of changed properties. A plain value; any thread.
struct DBusMenuRemovedProperties {
    int id = 0;
    QStringList names;

    bool operator==(const DBusMenuRemovedProperties&) const = default;
};

using DBusMenuRemovedPropertiesList = QList<DBusMenuRemovedProperties>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuRemovedProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuRemovedProperties& item);

}  // namespace ruzovired

Q_DECLARE_METATYPE(ruzovired::DBusMenuRemovedProperties)
Q_DECLARE_METATYPE(ruzovired::DBusMenuRemovedPropertiesList)
