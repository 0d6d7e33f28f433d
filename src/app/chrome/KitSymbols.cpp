#include "chrome/KitSymbols.h"

#include <cmath>

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include "chrome/KitResources.h"

namespace ruzovired::KitSymbols {
namespace {

QString kitSymbolPath(const QString& name) {
    KitResources::initialize();
    return QStringLiteral(":/kit/symbols/") + name + QStringLiteral(".svg");
}

// The drawing in one colour, rasterised by the renderer at the pixels it will cover: `target` is in
// the image's own pixels.
QImage tintedSymbol(QSvgRenderer& renderer, const QSize& pixels, const QRectF& target, const QColor& color) {
    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter symbol(&tinted);
    symbol.setRenderHint(QPainter::Antialiasing);
    renderer.render(&symbol, target);
    symbol.setCompositionMode(QPainter::CompositionMode_SourceIn);
    symbol.fillRect(tinted.rect(), color);
    return tinted;
}

}  // namespace

bool exists(const QString& name) {
    return QFile::exists(kitSymbolPath(name));
}

bool draw(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    QSvgRenderer renderer(kitSymbolPath(name));
    if (!renderer.isValid() || rect.isEmpty()) {
        return false;
    }
    // The painter's own device may be a widget whose window reports a ratio of 1 while the picture
    // being painted has more pixels: the transform to the device's pixels says how many there are.
    // The drawing is rasterised at exactly those pixels, on their grid, and copied one to one, so it
    // is never scaled or shifted by a fraction of a pixel afterwards.
    const QTransform toDevice = painter.deviceTransform();
    if (!toDevice.isInvertible() || toDevice.type() > QTransform::TxScale) {
        // Turned or sheared: drawn where it lands, at the rectangle's own size.
        painter.drawImage(
            rect, tintedSymbol(renderer, rect.size().toSize(), QRectF(QPointF(), rect.size()), color));
        return true;
    }
    const QRectF onDevice = toDevice.mapRect(rect);
    const QRect pixels = onDevice.toAlignedRect();
    const QImage tinted =
        tintedSymbol(renderer, pixels.size(), onDevice.translated(-QPointF(pixels.topLeft())), color);
    painter.save();
    // The world transform under which one unit is one pixel of the device.
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.drawImage(pixels.topLeft(), tinted);
    painter.restore();
    return true;
}

}  // namespace ruzovired::KitSymbols
