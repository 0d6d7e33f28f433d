/*
 * Lays a see-through widget over the whole parent, not just its bottom edge, so that the strip can
 * be clipped by the card's full rounded outline. An event filter on the parent keeps the two the
 * same size, and setFraction schedules only the strip for repainting.
 */
#include "halo/cards/HaloEdgeBar.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QEvent>
#include <QtGui/QPainter>

#include "chrome/KitShapes.h"

namespace ruzovired {

HaloEdgeBar::HaloEdgeBar(AdaptiveColor fill, std::optional<AdaptiveColor> track, double cardRadius,
                         double barRadius, QWidget* parent)
    : QWidget(parent),
      fill_(std::move(fill)),
      track_(std::move(track)),
      cardRadius_(cardRadius),
      barRadius_(barRadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The parent must not be null. The filter reports only later resizes, so the present rectangle
    // is taken right after.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

void HaloEdgeBar::setFraction(double fraction) {
    // NaN is caught first because std::clamp would hand it back, and as NaN equals nothing the
    // check below would never stop a repaint. Otherwise 1.4 becomes 1 and -0.2 becomes 0.
    const double limited = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    if (limited == fraction_) {
        return;
    }
    fraction_ = limited;
    update(strip());
}

double HaloEdgeBar::fillWidth() const {
    return fraction_ * width();
}

QRect HaloEdgeBar::strip() const {
    const int height = static_cast<int>(std::ceil(kHeight));
    return {0, this->height() - height, width(), height};
}

bool HaloEdgeBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Children added to the card after the bar stack above it; this puts it back on top.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void HaloEdgeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(KitShapes::roundedRect(QRectF(rect()), cardRadius_));
    const QRectF bar(0, height() - kHeight, width(), kHeight);
    QPainterPath barShape = KitShapes::roundedRect(bar, barRadius_);
    if (barRadius_ <= 0) {
        barShape = QPainterPath();
        barShape.addRect(bar);
    }
    if (track_) {
        painter.fillPath(barShape, track_->resolved(this));
    }
    if (fraction_ > 0) {
        painter.save();
        // The fill is the full bar shape cut by a rectangle, so its leading end keeps the track's
        // curve and its moving end stays straight: at 0.25 of a 400 px card it stops at x = 100.
        // IntersectClip keeps the card's outline in force.
        painter.setClipRect(QRectF(0, bar.top(), fillWidth(), kHeight), Qt::IntersectClip);
        painter.fillPath(barShape, fill_.resolved(this));
        painter.restore();
    }
}

}  // namespace ruzovired
