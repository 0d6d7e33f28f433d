/*
 * Draws one stored image at whatever size an icon is asked for and hands out the theme name beside
 * it. pixmap() goes through paint(), so both fit the image in the same way, and neither mode nor
 * state alters the picture.
 */
#include "menubar/NamedImageIconEngine.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace ruzovired {

NamedImageIconEngine::NamedImageIconEngine(QString name, QImage image)
    : name_(std::move(name)), image_(std::move(image)) {}

void NamedImageIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    if (image_.isNull() || rect.isEmpty()) {
        return;
    }
    // A 64 x 32 image in a 22 x 22 rectangle becomes 22 x 11, placed 5.5 below the top.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(rect.size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF(rect.x() + (rect.width() - fitted.width()) / 2,
                                rect.y() + (rect.height() - fitted.height()) / 2),
                        fitted);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image_);
    painter->restore();
}

QPixmap NamedImageIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter must be gone before the canvas is moved into the pixmap, hence the inner
        // block.
        QPainter painter(&canvas);
        paint(&painter, canvas.rect(), mode, state);
    }
    return QPixmap::fromImage(std::move(canvas));
}

QIconEngine* NamedImageIconEngine::clone() const {
    return new NamedImageIconEngine(name_, image_);
}

QString NamedImageIconEngine::key() const {
    return QStringLiteral("NamedImageIconEngine");
}

QString NamedImageIconEngine::iconName() {
    return name_;
}

QList<QSize> NamedImageIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    if (image_.isNull()) {
        return {};
    }
    return {image_.size()};
}

bool NamedImageIconEngine::isNull() {
    return image_.isNull();
}

}  // namespace ruzovired
