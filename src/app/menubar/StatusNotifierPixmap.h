#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtGui/QImage>

class QDBusArgument;

namespace ruzovired {

// One picture of a StatusNotifierItem's icon as it travels on the bus ("(iiay)"): its size in
// pixels and its pixels as ARGB32, four bytes each, in network byte order. A plain value; any
// thread.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    static StatusNotifierPixmap fromImage(const QImage& image);
    bool operator==(const StatusNotifierPixmap&) const = default;
};

using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);

}  // namespace ruzovired

Q_DECLARE_METATYPE(ruzovired::StatusNotifierPixmap)
