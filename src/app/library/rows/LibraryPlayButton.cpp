/*
 * Paints a round button whose ring and glyph colours follow the hover state. The size is fixed at
 * construction, so a new symbol needs only a repaint.
 */
#include "library/rows/LibraryPlayButton.h"

#include <QtGui/QPainter>

#include "chrome/KitSymbols.h"
#include "library/LibraryPalette.h"
#include "library/rows/LibraryRowLook.h"

namespace ruzovired {

namespace {

constexpr double kPlayGlyphSide = 9;

}  // namespace

LibraryPlayButton::LibraryPlayButton(QWidget* parent) : HoverTrackingButton(parent) {
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
}

void LibraryPlayButton::setSymbol(const QString& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        update();
    }
}

QSize LibraryPlayButton::sizeHint() const {
    const int side = static_cast<int>(LibraryRowLook::kLeadingSide);
    return {side, side};
}

void LibraryPlayButton::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half a point of inset keeps the 1-point ring inside
    // the widget: at side 29 the disc runs from 0.5 to 28.5.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(P::surface2().resolved(this));
    painter.setPen(QPen((isHovered() ? P::accent() : P::borderStrong()).resolved(this), 1));
    painter.drawEllipse(disc);
    QRectF glyph(0, 0, kPlayGlyphSide, kPlayGlyphSide);
    // Moves the square without resizing it: around 14.5 it spans 10 to 19.
    glyph.moveCenter(QRectF(rect()).center());
    KitSymbols::draw(painter, glyph, symbol_,
                     (isHovered() ? P::accentInk() : P::contentMuted()).resolved(this));
}

}  // namespace ruzovired
