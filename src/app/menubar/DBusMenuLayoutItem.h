#pragma once

#include <vector>

#include <QtCore/QMetaType>
#include <QtCore/QVariantMap>

class QDBusArgument;

namespace ruzovired {

// One item of a com.canonical.dbusmenu layout as it travels on the bus ("(ia{sv}av)"): its id, its
// properties and its children, each a variant holding the same structure. A plain value; any
// thread.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    std::vector<DBusMenuLayoutItem> children;

    bool operator==(const DBusMenuLayoutItem&) const = default;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);

}  // namespace ruzovired

Q_DECLARE_METATYPE(ruzovired::DBusMenuLayoutItem)
