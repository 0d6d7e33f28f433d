#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtDBus/QDBusVariant>

class QDBusArgument;

namespace ruzovired {

// One event a com.canonical.dbusmenu host reports about an item, as it travels on the bus in a
// group of them ("(isvu)"): the item's id, what happened ("clicked", "opened", ...), its data and
// the host's timestamp. A plain value; any thread.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

}  // namespace ruzovired

Q_DECLARE_METATYPE(ruzovired::DBusMenuEvent)
Q_DECLARE_METATYPE(ruzovired::DBusMenuEventList)
