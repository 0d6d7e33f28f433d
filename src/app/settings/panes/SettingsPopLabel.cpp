/*
 * Measures and draws a line of text followed by a pair of chevrons. The static sizeFor and paint
 * hold all the geometry, so other controls can show the same label without creating this widget.
 * paint derives its layout from sizeFor again, so the two must keep using the same font and the
 * same widths.
 */
#include "settings/panes/SettingsPopLabel.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {
namespace {

// The chevron pair at the size of a 9-pixel semibold glyph.
constexpr double kPopChevronWidth = 6.5;
constexpr double kPopChevronHeight = 11;

QFont settingsPopFont() {
    return KitFonts::font(13.04);
}

void paintPopChevrons(QPainter& painter, const QRectF& box, const QColor& colour) {
    const double half = kPopChevronWidth / 2;
    const double x = box.center().x();
    const double y = box.center().y();
    QPainterPath path;
    // Each chevron's tip lies 5 from the centre and its feet 1.75, which leaves a gap of 3.5
    // between the upper and the lower one.
    path.moveTo(x - half, y - 1.75);
    path.lineTo(x, y - 5);
    path.lineTo(x + half, y - 1.75);
    path.moveTo(x - half, y + 1.75);
    path.lineTo(x, y + 5);
    path.lineTo(x + half, y + 1.75);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace

SettingsPopLabel::SettingsPopLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsPopLabel::setText(const QString& text) {
    if (text_ != text) {
        text_ = text;
        // The size hint depends on the text, so the layout has to ask for it again as well as the
        // widget being repainted.
        updateGeometry();
        update();
    }
}

QSize SettingsPopLabel::sizeHint() const {
    const QSizeF size = sizeFor(text_);
    // Rounding up keeps a fractional width from cutting off the chevrons: 51.5 becomes 52.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSizeF SettingsPopLabel::sizeFor(const QString& text) {
    const QFontMetricsF metrics(settingsPopFont());
    // A text 40 wide gives 40 + 4 + 6.5 + 1 = 51.5. The last 1 widens the chevrons' box to 7.5.
    return {metrics.horizontalAdvance(text) + kSpacing + kPopChevronWidth + 1,
            std::max(metrics.height(), kPopChevronHeight)};
}

void SettingsPopLabel::paint(QPainter& painter, const QRectF& rect, const QString& text,
                             const SettingsInk& ink) {
    const QSizeF size = sizeFor(text);
    const QRectF content(rect.left(), rect.center().y() - size.height() / 2, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(settingsPopFont());
    painter.setPen(ink.content());
    // Undoes the sum in sizeFor: 51.5 gives back 40, and the chevrons' box then starts 44 from the
    // left edge. A change to one sum must be made in the other.
    const double textWidth = size.width() - kSpacing - kPopChevronWidth - 1;
    painter.drawText(QRectF(content.left(), content.top(), textWidth, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    const QRectF chevrons(content.left() + textWidth + kSpacing, content.top(), kPopChevronWidth + 1,
                          content.height());
    paintPopChevrons(painter, chevrons, ink.contentMuted());
    painter.restore();
}

void SettingsPopLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), text_, SettingsInk::of(this));
}

}  // namespace ruzovired
