/*
 * Converts an image into tightly packed ARGB bytes, highest byte first, and carries them over
 * D-Bus as a structure of width, height and byte array.
 */
#include "menubar/StatusNotifierPixmap.h"

#include <QtCore/QtEndian>
#include <QtDBus/QDBusArgument>

namespace ruzovired {

StatusNotifierPixmap StatusNotifierPixmap::fromImage(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap{argb.width(), argb.height(), QByteArray(argb.width() * argb.height() * 4, 0)};
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            qToBigEndian(line[x], out++);
    }
    return pixmap;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    // The order of the fields is the wire format, and `operator>>` must read them in the same
    // order.
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

}  // namespace ruzovired
