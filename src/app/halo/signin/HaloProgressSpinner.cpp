/*
 * Draws a faint full ring with a stronger arc over it, and advances the arc by a timer that runs
 * from show to hide.
 */
#include "halo/signin/HaloProgressSpinner.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QPainter>

#include "appearance/AppearanceService.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

// 30 degrees every 50 ms makes a full turn in 12 steps, about 600 ms.
constexpr int spinnerStepMs = 50;
constexpr int spinnerStepDegrees = 30;

}  // namespace

HaloProgressSpinner::HaloProgressSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
}

void HaloProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = LibraryPalette::accent().resolved(this);
    // Half of the 2-wide pen falls outside the ellipse, so the inset keeps the stroke within the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor track = accent;
    track.setAlphaF(accent.alphaF() * 0.25);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(box);
    painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts sixteenths of a degree anticlockwise from three o'clock: angle 0 starts at
    // twelve and the negative span sweeps 100 degrees clockwise.
    painter.drawArc(box, (90 - angle_) * 16, -100 * 16);
}

void HaloProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!AppearanceService::isSnapshotRendering(this))
        timer_.start(spinnerStepMs, this);
}

void HaloProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void HaloProgressSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    angle_ = (angle_ + spinnerStepDegrees) % 360;
    update();
}

}  // namespace ruzovired
