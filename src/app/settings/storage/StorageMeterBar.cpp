/*
 * Paints a share between 0 and 1 as a capsule inside a capsule; `setUsage` stores the values and
 * asks for a repaint, and the painting reads them back.
 */
#include "settings/storage/StorageMeterBar.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "library/LibraryPalette.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

StorageMeterBar::StorageMeterBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageMeterBar::setUsage(double fraction, bool isOverThreshold) {
    // Usage can pass the threshold: a share of 1.4 is kept as 1.0, and only the flag then tells
    // that it is over.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    isOverThreshold_ = isOverThreshold;
    update();
}

QColor StorageMeterBar::fillColour() const {
    return isOverThreshold_ ? LibraryPalette::statusWarn().resolved(this) : SettingsInk::accent();
}

void StorageMeterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(SettingsInk::of(this).borderStrong());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // A 200-pixel bar at 0.25 gets a 50-pixel fill; at 0 only the track is drawn.
    const double width = this->width() * fraction_;
    if (width > 0) {
        painter.setBrush(fillColour());
        painter.drawRoundedRect(QRectF(0, 0, width, height()), radius, radius);
    }
}

}  // namespace ruzovired
