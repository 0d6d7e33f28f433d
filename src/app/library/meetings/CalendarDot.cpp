/*
 * Resolves a calendar's colour text to a colour and paints it as a small borderless disc, leaving
 * the painter's state as it found it.
 */
#include "library/meetings/CalendarDot.h"

#include <QtGui/QPainter>

#include "settings/CalendarColor.h"

namespace ruzovired {

QColor CalendarDot::color(const std::optional<std::string>& colorHex, const SettingsInk& ink) {
    if (colorHex) {
        if (const auto colour = colorFromCalendarHex(*colorHex)) {
            return *colour;
        }
    }
    // Reached both when no text is given and when the text does not parse.
    return ink.contentFaint();
}

void CalendarDot::paint(QPainter& painter, const QPointF& centre, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, kDiameter / 2, kDiameter / 2);
    painter.restore();
}

}  // namespace ruzovired
