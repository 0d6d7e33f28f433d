#pragma once

#include <string>

#include <QtCore/QBuffer>
#include <QtGui/QColor>
#include <QtGui/QImage>

namespace ruzovired::testing {

// The bytes of a small PNG of one colour, as a server would send a picture.
inline std::string pngBytes(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace ruzovired::testing
