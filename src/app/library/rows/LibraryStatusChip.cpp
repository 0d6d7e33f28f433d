/*
 * Measures and paints the status capsule from a stored look. `setStatus` replaces the look and
 * asks for a new layout and a repaint; `sizeHint` and `paintEvent` then both read it and use the
 * same font, so the measured width fits the drawn text.
 */
#include "library/rows/LibraryStatusChip.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"

namespace ruzovired {

namespace {

constexpr double kChipSidePadding = 7;
constexpr double kChipVerticalPadding = 2;

QFont chipFont() {
    return KitFonts::font(11.76, KitFonts::Weight::medium);
}

}  // namespace

LibraryStatusChip::LibraryStatusChip(QWidget* parent)
    : QWidget(parent), look_(LibraryStatusChipLook::of(LibraryRowStatus::pendingUpload, std::nullopt)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LibraryStatusChip::setStatus(LibraryRowStatus status, const std::optional<std::string>& label) {
    auto look = LibraryStatusChipLook::of(status, label);
    // An equal look ends here, which spares the row a new layout on every update.
    if (look.text == look_.text && look.ink == look_.ink && look.base == look_.base) {
        return;
    }
    look_ = std::move(look);
    // The size follows the text, so the layout must measure again.
    updateGeometry();
    update();
}

QString LibraryStatusChip::text() const {
    return QString::fromStdString(look_.text);
}

QSize LibraryStatusChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // Rounded up so that the text is not clipped: 40.2 + 2 * 7 = 54.2 gives 55.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kChipSidePadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kChipVerticalPadding))};
}

void LibraryStatusChip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point in on each side keeps the 1-point edge inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, look_.base.withOpacity(0.16).resolved(this));
    painter.setPen(QPen(look_.base.withOpacity(0.4).resolved(this), 1));
    painter.drawPath(shape);
    painter.setFont(chipFont());
    painter.setPen(look_.ink.resolved(this));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace ruzovired
