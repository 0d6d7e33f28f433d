#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include "menubar/StatusNotifierPixmap.h"

class QDBusArgument;

namespace ruzovired {

// A StatusNotifierItem's tooltip as it travels on the bus ("(sa(iiay)ss)"): an icon by name or by
// pictures, a title and a body. The item's text is the title; trays that read markup take the
// body's. A plain value; any thread.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;

    bool operator==(const StatusNotifierToolTip&) const = default;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

}  // namespace ruzovired

Q_DECLARE_METATYPE(ruzovired::StatusNotifierToolTip)
