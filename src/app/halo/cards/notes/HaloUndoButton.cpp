/*
 * Paints the Undo capsule and measures it with the same fonts, gap and padding, so a change in
 * paintEvent() needs its match in sizeHint(). setSecondsLeft() is the single entry for the count
 * and updates the accessible name, the width and the picture together. The fill depends on real or
 * forced hover, so a change of either requests a repaint.
 */
#include "halo/cards/notes/HaloUndoButton.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "halo/cards/notes/HaloAutoStopCountdown.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloUndoButton::HaloUndoButton(QWidget* parent) : HoverTrackingButton(parent) {
    setText(QStringLiteral("Undo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSecondsLeft(0);
}

const QFont& HaloUndoButton::undoFont() {
    // Built on the first call and then shared by the buttons, which keeps font creation out of
    // static initialisation, before the application object exists.
    static const QFont font = KitFonts::font(12.5, KitFonts::Weight::semibold);
    return font;
}

const QFont& HaloUndoButton::countFont() {
    static const QFont font = KitFonts::monospacedDigits(11, KitFonts::Weight::medium);
    return font;
}

QString HaloUndoButton::countText() const {
    return QString::fromStdString(HaloAutoStopCountdown::countText(seconds_));
}

void HaloUndoButton::setSecondsLeft(long long seconds) {
    seconds_ = seconds;
    setAccessibleName(QString::fromStdString(HaloAutoStopCountdown::undoLabel(seconds)));
    // The width depends on the number of digits: going from "10s" to "9s" narrows the button, so
    // the layout has to ask again.
    updateGeometry();
    update();
}

void HaloUndoButton::setForcedHover(bool forced) {
    if (forced != forcedHover_) {
        forcedHover_ = forced;
        update();
    }
}

QSize HaloUndoButton::sizeHint() const {
    const double width = QFontMetricsF(undoFont()).horizontalAdvance(text()) + kGap +
                         QFontMetricsF(countFont()).horizontalAdvance(countText()) + 2 * kSidePadding;
    // Rounded up so that a fractional width does not cut the count. Texts of 28.4 and 12.3 px give
    // 28.4 + 4 + 12.3 + 24 = 68.7, so 69.
    return {static_cast<int>(std::ceil(width)), kHeight};
}

void HaloUndoButton::enterEvent(QEnterEvent* event) {
    HoverTrackingButton::enterEvent(event);
    update();
}

void HaloUndoButton::leaveEvent(QEvent* event) {
    HoverTrackingButton::leaveEvent(event);
    update();
}

void HaloUndoButton::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // Half the height makes the ends full half circles: 14 at 28 px.
    const double radius = area.height() / 2;
    painter.fillPath(KitShapes::roundedRect(area, radius),
                     (drawsHovered() ? P::surface2() : P::surface()).resolved(this));
    painter.fillPath(KitShapes::innerBorder(area, radius, 1), P::borderStrong().resolved(this));
    const double undoWidth = QFontMetricsF(undoFont()).horizontalAdvance(text());
    painter.setFont(undoFont());
    painter.setPen(P::content().resolved(this));
    // The extra pixel leaves room for rounding, so the last letter is not clipped.
    painter.drawText(QRectF(kSidePadding, 0, undoWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    painter.setFont(countFont());
    painter.setPen(P::contentMuted().resolved(this));
    // Only the left edge places this text. The rectangle runs past the button's right side, which
    // does no harm to left-aligned text.
    painter.drawText(QRectF(kSidePadding + undoWidth + kGap, 0, area.width(), area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, countText());
}

}  // namespace ruzovired
