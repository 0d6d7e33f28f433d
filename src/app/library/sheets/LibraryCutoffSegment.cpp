/*
 * Paints a clickable segment whose selected flag, fixed at construction, picks both the font
 * weight and the colours; sizeHint and paintEvent share labelFont, so the measured width fits the
 * text as drawn.
 */
#include "library/sheets/LibraryCutoffSegment.h"

#include <QtGui/QPainter>

#include "library/LibraryButtonStyle.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

LibraryCutoffSegment::LibraryCutoffSegment(const QString& title, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), selected_(isSelected) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
}

QFont LibraryCutoffSegment::labelFont() const {
    QFont font = LibraryButtonStyle::font();
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    return font;
}

QSize LibraryCutoffSegment::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // Rounds to whole units: a text 41.3 wide and 15.6 high gives 59.3 by 25.6, so 59 by 26.
    return QSizeF(metrics.horizontalAdvance(text()) + 18, metrics.height() + 10).toSize();
}

void LibraryCutoffSegment::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-wide pen is centred on its path, so half a unit of inset keeps the whole outline
    // inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = selected_ ? P::accent().resolved(this) : P::surface2().resolved(this);
    if (selected_) {
        // Scales the accent's own alpha instead of replacing it: 1.0 becomes 0.18, 0.5 becomes
        // 0.09.
        fill.setAlphaF(fill.alphaF() * 0.18F);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(selected_ ? P::accent().resolved(this) : P::borderStrong().resolved(this), 1));
    painter.drawRoundedRect(shape, LibraryButtonStyle::kCornerRadius, LibraryButtonStyle::kCornerRadius);
    painter.setFont(labelFont());
    painter.setPen(selected_ ? P::content().resolved(this) : P::contentMuted().resolved(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace ruzovired
