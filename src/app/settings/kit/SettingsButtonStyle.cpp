/*
 * Measures and paints a button from a label, an ink and two flags, holding no widget. sizeFor and
 * paint share font and padding, so a rectangle of the measured size has room for the label.
 */
#include "settings/kit/SettingsButtonStyle.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

QFont SettingsButtonStyle::font() {
    return KitFonts::font(13.04);
}

double SettingsButtonStyle::opacity(bool enabled, bool pressed) {
    if (!enabled) {
        return kDisabledOpacity;
    }
    return pressed ? kPressedOpacity : 1.0;
}

QColor SettingsButtonStyle::textColor(const SettingsInk& ink) const {
    return isRisk ? LibraryPalette::statusRisk().resolved(ink.scheme) : ink.content();
}

QSizeF SettingsButtonStyle::sizeFor(const QString& label) const {
    const QFontMetricsF metrics(font());
    // The padding adds 10 + 10 = 20 to the label's width and 3 + 3 = 6 to its height.
    const auto margins = padding();
    return {metrics.horizontalAdvance(label) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

void SettingsButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& label,
                                const SettingsInk& ink, bool enabled, bool pressed) const {
    // Paired with restore below, so the caller gets its pen, font, opacity and hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies the opacity the painter already has: a pressed button under a painter at 0.5
    // draws at 0.35.
    painter.setOpacity(painter.opacity() * opacity(enabled, pressed));
    QPainterPath face;
    // A stroke 1 wide reaches half a unit to each side of its path, so this inset keeps the
    // outline inside rect.
    const auto inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    face.addRoundedRect(inner, kCornerRadius, kCornerRadius);
    painter.fillPath(face, ink.surface());
    painter.setPen(QPen(ink.border(), 1));
    painter.drawPath(face);
    painter.setFont(font());
    painter.setPen(textColor(ink));
    painter.drawText(rect.marginsRemoved(padding()), Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

}  // namespace ruzovired
