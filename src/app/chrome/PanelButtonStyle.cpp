#include "chrome/PanelButtonStyle.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace P = LibraryPalette;

QFont PanelButtonStyle::font() const {
    return KitFonts::font(compact ? 11.76 : 13.04, KitFonts::Weight::semibold);
}

QMarginsF PanelButtonStyle::padding() const {
    return compact ? QMarginsF(9, 4, 9, 4) : QMarginsF(13, 6, 13, 6);
}

PanelButtonStyle::Colors PanelButtonStyle::colors(bool enabled, bool hovered) const {
    if (!enabled) {
        return {P::contentFaint(), P::border(), P::bgSunken()};
    }
    switch (kind) {
        case Kind::normal:
            return {P::content(), P::borderStrong(), hovered ? P::surfaceHover() : P::surface2()};
        case Kind::primary:
            return {P::onAccent(), P::accent(), hovered ? P::accent400() : P::accent()};
        case Kind::danger:
            return {P::statusRiskInk(), P::statusRisk().withOpacity(0.4),
                    hovered ? P::statusRisk().withOpacity(0.28) : P::riskQuiet()};
        case Kind::dangerProminent:
            return {P::white(), P::statusRisk(),
                    hovered ? P::statusRisk().withOpacity(0.86) : P::statusRisk()};
    }
    return {P::content(), P::borderStrong(), P::surface2()};
}

QSizeF PanelButtonStyle::sizeFor(const QString& label) const {
    const QFontMetricsF metrics(font());
    const auto pad = padding();
    return {std::ceil(metrics.horizontalAdvance(label)) + pad.left() + pad.right(),
            std::ceil(metrics.height()) + pad.top() + pad.bottom()};
}

void PanelButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& label,
                             const QWidget* scheme, bool enabled, bool hovered, bool pressed) const {
    const auto palette = colors(enabled, hovered);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pressed ? kPressedOpacity : 1.0);
    const QPainterPath shape = KitShapes::roundedRect(rect, kCornerRadius);
    painter.fillPath(shape, palette.background.resolved(scheme));
    painter.setFont(font());
    painter.setPen(palette.foreground.resolved(scheme));
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.setPen(QPen(palette.border.resolved(scheme), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitShapes::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius));
    painter.restore();
}

}  // namespace ruzovired
