#include "library/LibraryButtonStyle.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

QFont LibraryButtonStyle::font() {
    return KitFonts::font(11, KitFonts::Weight::semibold);
}

LibraryButtonStyle::Colors LibraryButtonStyle::colors(bool enabled) const {
    namespace P = LibraryPalette;
    const auto clear = AdaptiveColor::fixed(QColor(0, 0, 0, 0));
    if (!enabled) {
        return {P::contentFaint(), P::bgSunken(), P::border()};
    }
    switch (kind) {
        case Kind::normal:
            return {P::content(), P::surface2(), P::borderStrong()};
        case Kind::ghost:
            return {P::contentMuted(), clear, clear};
        case Kind::danger:
            return {P::statusRiskInk(), P::riskQuiet(), P::statusRisk().withOpacity(0.4)};
    }
    return {P::content(), P::surface2(), P::borderStrong()};
}

QSizeF LibraryButtonStyle::sizeFor(const QString& label) const {
    const QFontMetricsF metrics(font());
    const auto pad = padding();
    return {std::ceil(metrics.horizontalAdvance(label)) + pad.left() + pad.right(),
            std::ceil(metrics.height()) + pad.top() + pad.bottom()};
}

void LibraryButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& label,
                               const QWidget* scheme, bool enabled, bool pressed) const {
    const auto palette = colors(enabled);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pressed ? kPressedOpacity : 1.0);
    painter.fillPath(KitShapes::roundedRect(rect, kCornerRadius), palette.fill.resolved(scheme));
    painter.setFont(font());
    painter.setPen(palette.text.resolved(scheme));
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.setPen(QPen(palette.outline.resolved(scheme), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitShapes::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius));
    painter.restore();
}

}  // namespace ruzovired
