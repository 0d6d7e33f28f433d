/*
 * Paints the brand mark in the ink of the current health and switches a pulse ring on or off with
 * it. `setHealth` is the single way in: it stores the value, forwards the pulsing flag to the ring
 * and asks for a repaint.
 */
#include "halo/cards/recording/HaloOrvikMarker.h"

#include <QtGui/QPainter>

#include "halo/cards/recording/HaloPulseRing.h"
#include "library/LibraryPalette.h"
#include "menubar/OrvikMark.h"

namespace ruzovired {
namespace {

const AdaptiveColor& orvikMarkerInk(HaloMarkerHealth::Ink ink) {
    switch (ink) {
        case HaloMarkerHealth::Ink::warn:
            return LibraryPalette::statusWarn();
        case HaloMarkerHealth::Ink::paused:
            return LibraryPalette::contentMuted();
        case HaloMarkerHealth::Ink::ok:
            // Leaves the switch for the return below, so the function ends in a return for every
            // path.
            break;
    }
    return LibraryPalette::statusOk();
}

}  // namespace

HaloOrvikMarker::HaloOrvikMarker(QWidget* parent)
    : QWidget(parent), ring_(new HaloPulseRing(this, kRingDiameter, kRingScale)) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The initial health must be passed on here, because `setHealth` returns early for an equal
    // value.
    ring_->setActive(health_.isPulsing);
}

void HaloOrvikMarker::setHealth(HaloMarkerHealth health) {
    if (health == health_) {
        return;
    }
    health_ = health;
    ring_->setActive(health.isPulsing);
    update();
}

void HaloOrvikMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(OrvikMark::path(OrvikMark::Crop::menuBar, QRectF(rect())),
                     orvikMarkerInk(health_.ink).resolved(this));
}

}  // namespace ruzovired
