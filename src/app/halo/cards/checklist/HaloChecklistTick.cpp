/*
 * Draws a round tick and limits its clicks to the circle. A click changes nothing here: the button
 * only emits its signal, and the look changes when the owner calls setDone.
 */
#include "halo/cards/checklist/HaloChecklistTick.h"

#include <QtGui/QPainter>

#include "chrome/KitVectorMarks.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double kTickRingWidth = 1.5;
// The check mark's box: an 8 px bold glyph.
constexpr double kTickMarkSize = 8;

}  // namespace

HaloChecklistTick::HaloChecklistTick(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::NoFocus);
}

void HaloChecklistTick::setDone(bool done) {
    if (done_ != done) {
        done_ = done;
        update();
    }
}

bool HaloChecklistTick::hitButton(const QPoint& pos) const {
    // Measures from the pixel's centre, hence the added 0.5. The corner pixel (0, 0) lies (-7.5,
    // -7.5) from the centre (8, 8): 112.5 is over 64, a miss. Pixel (0, 8) gives 56.25 + 0.25 =
    // 56.5, a hit.
    const QPointF offset = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const double radius = kSize / 2.0;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void HaloChecklistTick::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (done_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(P::accent().resolved(this));
        painter.drawEllipse(area);
        const QRectF mark(area.center() - QPointF(kTickMarkSize / 2, kTickMarkSize / 2),
                          QSizeF(kTickMarkSize, kTickMarkSize));
        KitVectorMarks::draw(painter, mark, KitMark::tick, P::onAccent().resolved(this));
        return;
    }
    // The ring lies inside the 16 px bounds.
    const double inset = kTickRingWidth / 2;
    painter.setPen(QPen(P::contentFaint().resolved(this), kTickRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(area.adjusted(inset, inset, -inset, -inset));
}

}  // namespace ruzovired
