/*
 * Carries a tooltip over D-Bus; both operators must stream the same four fields in the same order,
 * because a structure's members are matched by position and not by name.
 */
#include "menubar/StatusNotifierToolTip.h"

#include <QtDBus/QDBusArgument>

namespace ruzovired {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

}  // namespace ruzovired
