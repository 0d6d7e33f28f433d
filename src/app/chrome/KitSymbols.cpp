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

}  // namespace

bool exists(const QString& name) {
    return QFile::exists(kitSymbolPath(name));
}

bool draw(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    QSvgRenderer renderer(kitSymbolPath(name));
    if (!renderer.isValid() || rect.isEmpty()) {
        return false;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage tinted((rect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(ratio);
    tinted.fill(Qt::transparent);
    {
        QPainter symbol(&tinted);
        symbol.setRenderHint(QPainter::Antialiasing);
        renderer.render(&symbol, QRectF(QPointF(0, 0), rect.size()));
        symbol.setCompositionMode(QPainter::CompositionMode_SourceIn);
        symbol.fillRect(QRectF(QPointF(0, 0), rect.size()), color);
    }
    painter.drawImage(rect.topLeft(), tinted);
    return true;
}

}  // namespace ruzovired::KitSymbols
