/*
 * Draws a round close button by hand and makes the painted disc its click area. disc() is the one
 * geometry that painting and hit testing share, so moving it moves both.
 */
#include "halo/cards/meeting/HaloCardCloseButton.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitVectorMarks.h"
#include "halo/cards/shared/HaloShadow.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

HaloCardCloseButton::HaloCardCloseButton(QWidget* parent) : HoverTrackingButton(parent) {
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Dismiss"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (hookInstalledOrLogged(action_, "the meeting card's dismiss")) {
            // The copy keeps the callable alive while it runs, even if the action replaces action_
            // through setAction() or destroys the button.
            const auto action = action_;
            action();
        }
    });
}

bool HaloCardCloseButton::hitButton(const QPoint& pos) const {
    QPainterPath circle;
    circle.addEllipse(disc());
    return circle.contains(QPointF(pos));
}

void HaloCardCloseButton::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = disc();
    HaloShadow{QColor(0, 0, 0, 38), 1.5, QPointF(0, 1)}.paint(painter, circle, kDiameter / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(P::surface2().resolved(this));
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(P::borderStrong().resolved(this), 1));
    // Half a pixel inward keeps the 1 px pen inside the disc, so the ring's outer edge meets the
    // edge of the fill.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    // The disc's centre is at (12, 12), so the cross gets the square from 8.25 to 15.75 on both
    // axes.
    KitVectorMarks::draw(painter, QRectF(circle.center() - QPointF(3.75, 3.75), QSizeF(7.5, 7.5)),
                         KitMark::close, P::contentMuted().resolved(this));
}

}  // namespace ruzovired
